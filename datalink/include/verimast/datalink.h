// Verimast crane data link (namespace NVerimast) — the contract.
//
// The crane's encoder electronics send 64-byte wire packets over a serial line
// or as UDP datagrams. The link frames and checks them, decodes the newest into
// an SVerimast_Packet and keeps reception counters.
//
// Threads and locks: the link starts no thread and takes no lock. Everything
// runs on the caller's thread; bytes are read only when the owner asks (the
// owner's fetch), so between calls they wait in the operating system's buffers.
// Each link object frames its own stream, so several may stream at once. The
// log callback is process-wide; each link may also have a log sink of its own.
//
// Errors: operations report by bool result, one error code (0 none, 2 serial
// port not opened, 3 UDP socket not opened, 4 out of memory) and log lines
// through the callback installed with SetLogCallback (levels 1 information,
// 2 warning, 3 error, each line at most 127 characters). Nothing is thrown
// across this interface: an allocation that fails inside an operation makes it
// fail (Open with its transport's 2 or 3, the others with 4), and a recording
// that cannot grow stops with what it holds. Only constructing a link, like
// any C++ object, can throw std::bad_alloc; the flat functions catch that too.
//
// A transport that goes away closes itself and IsReady turns false, for the
// owner to reopen: UDP after 20 s without a datagram (counted in time, however
// often the owner fetches), a serial line that hangs up (logged, and error 2
// latched). Open refuses a UDP port outside 0..65535 (0: the system picks).
//
// Layouts: SVerimast_Packet (116 bytes), SOptions (24 bytes) and
// dataReceptionStatus (48 bytes) are part of the binary interface; their
// offsets are asserted below and must never move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "verimast/export.h"
#include "verimast/packet_sequence.h"

namespace NVerimast {

// ---- Decoded sample ------------------------------------------------------

// One decoded crane sample. Lens values keep the sender's form (see
// ComputeZoomf and friends); position and rotation are in the link's form or
// converted to host space, as UnPackData was asked.
struct VERIMAST_API SVerimast_Packet {
    SVerimast_Packet();

    bool HasTimeCode() const;
    // Seconds since midnight of the time code (or frame number / rate without
    // one), computed in single precision.
    float ComputeLocalTime(float frameRate) const;

    float focus;  // reciprocal of the wire focus; 0 stays 0
    float zoom;
    float position[3];
    float rotation[3];      // pan, tilt, roll (converted: tilt, -pan, -roll)
    uint32_t reserved0[7];  // not written by the link
    float rawPan;
    float rawTilt;
    float rawRoll;
    float iris;
    float trackPosition;
    float fieldOfView;   // not written by the link; owners store the horizontal FOV here
    float packetNumber;  // the sender's running number, as float
    uint32_t hours;
    uint32_t minutes;
    uint32_t seconds;
    uint32_t frames;  // time-code frames, or the whole frame word without a time code
    uint32_t reserved1;
    bool zoomCalibrated;
    bool focusCalibrated;
    bool irisCalibrated;
    bool hasTimeCode;
    bool cameraOn;  // always false: the status word is not decoded
    bool running;   // always false
};

static_assert(sizeof(SVerimast_Packet) == 116, "SVerimast_Packet layout is part of the interface");
static_assert(offsetof(SVerimast_Packet, focus) == 0, "layout");
static_assert(offsetof(SVerimast_Packet, zoom) == 4, "layout");
static_assert(offsetof(SVerimast_Packet, position) == 8, "layout");
static_assert(offsetof(SVerimast_Packet, rotation) == 20, "layout");
static_assert(offsetof(SVerimast_Packet, reserved0) == 32, "layout");
static_assert(offsetof(SVerimast_Packet, rawPan) == 60, "layout");
static_assert(offsetof(SVerimast_Packet, rawTilt) == 64, "layout");
static_assert(offsetof(SVerimast_Packet, rawRoll) == 68, "layout");
static_assert(offsetof(SVerimast_Packet, iris) == 72, "layout");
static_assert(offsetof(SVerimast_Packet, trackPosition) == 76, "layout");
static_assert(offsetof(SVerimast_Packet, fieldOfView) == 80, "layout");
static_assert(offsetof(SVerimast_Packet, packetNumber) == 84, "layout");
static_assert(offsetof(SVerimast_Packet, hours) == 88, "layout");
static_assert(offsetof(SVerimast_Packet, minutes) == 92, "layout");
static_assert(offsetof(SVerimast_Packet, seconds) == 96, "layout");
static_assert(offsetof(SVerimast_Packet, frames) == 100, "layout");
static_assert(offsetof(SVerimast_Packet, reserved1) == 104, "layout");
static_assert(offsetof(SVerimast_Packet, zoomCalibrated) == 108, "layout");
static_assert(offsetof(SVerimast_Packet, focusCalibrated) == 109, "layout");
static_assert(offsetof(SVerimast_Packet, irisCalibrated) == 110, "layout");
static_assert(offsetof(SVerimast_Packet, hasTimeCode) == 111, "layout");
static_assert(offsetof(SVerimast_Packet, cameraOn) == 112, "layout");
static_assert(offsetof(SVerimast_Packet, running) == 113, "layout");

// Decodes one 64-byte wire packet into sample; always returns true. `time` is
// accepted and not used. `packed`: the sender's packed raw mode (zoom from the
// word at offset 12, focus from the iris word). `convert`: position and
// rotation into host space (centimetres, vertical Y).
VERIMAST_API bool UnPackData(SVerimast_Packet& sample, double time, const void* packet, bool packed, bool convert);

// ---- Connection options and log -----------------------------------------

struct VERIMAST_API SOptions {
    float rate;  // hardware rate; stored, not used by the link
    bool useUdp;
    bool bindAnyAddress;
    bool broadcast;    // sets SO_BROADCAST and SO_REUSEADDR
    uint32_t address;  // IPv4 address to bind, network byte order
    int port;          // UDP port
    int serialPort;    // n of COMn
    int baudRate;      // stored, not applied: the line always runs at 115200
};

static_assert(sizeof(SOptions) == 24, "SOptions layout is part of the interface");
static_assert(offsetof(SOptions, rate) == 0, "layout");
static_assert(offsetof(SOptions, useUdp) == 4, "layout");
static_assert(offsetof(SOptions, bindAnyAddress) == 5, "layout");
static_assert(offsetof(SOptions, broadcast) == 6, "layout");
static_assert(offsetof(SOptions, address) == 8, "layout");
static_assert(offsetof(SOptions, port) == 12, "layout");
static_assert(offsetof(SOptions, serialPort) == 16, "layout");
static_assert(offsetof(SOptions, baudRate) == 20, "layout");

// rate 25, serial, bind any, no broadcast, address 0, port 15245, COM1, 115200.
VERIMAST_API void SetDefaultOptions(SOptions& options);

// Log levels of the callback.
enum ELogLevel : int { kLogInfo = 1, kLogWarning = 2, kLogError = 3 };

typedef void (*LogCallback)(const char* text, int level);

// Installs the process-wide log callback (replacing any earlier one); null
// switches logging off. With no callback nothing is formatted.
VERIMAST_API void SetLogCallback(LogCallback callback);

// A link's own log (CVerimast_Hardware::SetLinkLogSink): the lines of that
// link's operations, each also given to the process-wide callback first.
typedef void (*LinkLogSink)(void* context, const char* text, int level);

// ---- Rotation order ------------------------------------------------------

enum ERotationOrder : int { XYZ = 0, XZY, YXZ, YZX, ZXY, ZYX };

// ---- Reception counters --------------------------------------------------

// Every counter wraps to 0 above 444444.
struct VERIMAST_API dataReceptionStatus {
    uint32_t totalCharsRead;
    int32_t nextSyncPosition;  // where the next sync byte is due (starts at 64)
    uint32_t checkSumErrors;
    uint32_t missedSyncs;
    uint32_t completePackets;
    uint8_t reserved[28];
};

static_assert(sizeof(dataReceptionStatus) == 48, "dataReceptionStatus layout is part of the interface");
static_assert(offsetof(dataReceptionStatus, totalCharsRead) == 0, "layout");
static_assert(offsetof(dataReceptionStatus, nextSyncPosition) == 4, "layout");
static_assert(offsetof(dataReceptionStatus, checkSumErrors) == 8, "layout");
static_assert(offsetof(dataReceptionStatus, missedSyncs) == 12, "layout");
static_assert(offsetof(dataReceptionStatus, completePackets) == 16, "layout");
static_assert(offsetof(dataReceptionStatus, reserved) == 20, "layout");

// ---- Status and serial ports ----------------------------------------------

// Always all zero: nothing fills it.
struct VERIMAST_API SStatusInfo {
    uint8_t reserved[16];
};
static_assert(sizeof(SStatusInfo) == 16, "SStatusInfo layout is part of the interface");

// A view of a link's serial port list: owns nothing, valid while that link
// lives; a rebuilt list shows through. An index outside 0..GetCount()-1 gives
// the name "" and the port 0.
class VERIMAST_API SAvaliablePortList {
public:
    explicit SAvaliablePortList(const void* impl) : m_impl(impl) {}
    int GetCount() const;
    const char* GetPortName(int index) const;  // "COM%d"
    int GetPort(int index) const;              // n of COMn

private:
    const void* m_impl;
};

// ---- The link ------------------------------------------------------------

// The error codes GetLastError returns.
enum ELinkError : int { kLinkErrorNone = 0, kLinkErrorSerial = 2, kLinkErrorUdp = 3, kLinkErrorMemory = 4 };

class CVerimast_HardwareImpl;

// Calling order: SetLogCallback once; ClearLastError, SetHardwareRate, Init,
// Open, StartDataStream; FetchDataPacket once per evaluation; StopDataStream
// and Close to go offline. Not copyable: one facade, one implementation.
class VERIMAST_API CVerimast_Hardware {
public:
    CVerimast_Hardware();
    virtual ~CVerimast_Hardware();
    CVerimast_Hardware(const CVerimast_Hardware&) = delete;
    CVerimast_Hardware& operator=(const CVerimast_Hardware&) = delete;

    // Enumerates the serial ports; false while an error is latched.
    bool Init(bool unused1, bool unused2, bool convert);
    // Opens the serial or UDP transport; on failure latches error 2 or 3.
    bool Open(const SOptions& options);
    bool Close();  // logs only; the transport stays open
    bool Done();
    bool StartDataStream();  // whether the chosen transport is open; resets the time-code rate
    bool StopDataStream();   // closes the chosen transport
    bool IsReady() const;
    // The local port the open UDP transport is bound to: the system's choice
    // when Open was given port 0. 0 while no UDP transport is open.
    int GetBoundUdpPort() const;

    // Gives this link's log lines also to sink(context, …), so owners in one
    // process keep separate logs; null removes it. Called on the thread of
    // the operation that logs, like the process-wide callback.
    void SetLinkLogSink(LinkLogSink sink, void* context);

    // Reads, frames and records what has arrived; copies the newest sample (or
    // the previous one when nothing came) and returns how many packets arrived.
    int FetchDataPacket(SVerimast_Packet& sample, uint64_t unused, uint64_t& count, bool packed);

    int GetLastError() const;  // 0 none, 2 serial not opened, 3 UDP not opened, 4 out of memory
    void ClearLastError();
    SOptions GetOptions() const;  // the defaults, not what Open was given
    SStatusInfo GetStatusInfo() const;
    SAvaliablePortList GetAvaliablePortList();
    const dataReceptionStatus& GetDataReceptionStatus() const;
    // Lost, duplicated and reordered packets of the stream, told by the
    // sender's running packet numbers of every packet fetched since
    // StartDataStream (see verimast/packet_sequence.h for the rule).
    SPacketSequenceStatus GetPacketSequenceStatus() const;
    // The wire packets the latest FetchDataPacket took that its transport
    // still holds, oldest first, the last the sample it gave (a burst larger
    // than the transport's cache has lost its oldest here, never from the
    // count or the recording). Valid until the next fetch; null outside.
    int GetFetchedPacketCount() const;
    const void* GetFetchedPacket(int index) const;

    void SetHardwareRate(float rate);
    float GetHardwareRate() const;
    float GetTimeCodeRate() const;  // one more than the largest time-code frame seen

    bool HasTimeCode() const;
    bool GetCameraOn() const;
    bool GetRunning() const;
    bool IsZoomCalibrated() const;
    bool IsFocusCalibrated() const;
    bool IsIrisCalibrated() const;

    // Lens readers on the current sample: calibrated values pass, raw percent
    // readings map into [min, max]. Return whether the value was calibrated.
    bool GetZoom(float& zoom, float min, float max) const;
    bool GetFocus(float& focus, float min, float max) const;
    bool GetIris(float& iris, float min, float max) const;
    // Position times scale; swap turns (x, y, z) into (x, z, -y).
    void GetPosition(float position[3], float scale, bool swap) const;
    // The sample's rotation; order and multipliers are accepted, not applied.
    void GetRotation(float rotation[3], ERotationOrder order, const float multipliers[3]) const;
    void GetRawRotation(float& pan, float& tilt, float& roll) const;  // pan negated

    // Recording of every fetched wire packet, for CGI take files.
    bool StartDataRecording();
    bool StopDataRecording();
    int GetNumberOfRecordedPackets() const;
    const void* GetRawPacketData(int index) const;  // 64 bytes; null for an index outside the take
    bool SaveRecordedData(const char* path);        // binary CGI take

private:
    std::unique_ptr<CVerimast_HardwareImpl> m_impl;
};

// ---- Lens and field of view ----------------------------------------------

// raw < 0: out = -raw, true (calibrated). Otherwise out = (max - min) * raw *
// 0.01 + min, false. The double forms use the single-precision 0.01.
VERIMAST_API bool ComputeZoomf(float& out, float raw, float min, float max);
VERIMAST_API bool ComputeZoomd(double& out, double raw, double min, double max);
VERIMAST_API bool ComputeFocusf(float& out, float raw, float min, float max);
VERIMAST_API bool ComputeFocusd(double& out, double raw, double min, double max);
VERIMAST_API bool ComputeIrisf(float& out, float raw, float min, float max);
VERIMAST_API bool ComputeIrisd(double& out, double raw, double min, double max);

// Horizontal field of view in degrees from the sensor width in inches and the
// focal length in millimetres; the second argument is not used.
VERIMAST_API float ComputeHorizontalFOVf(float sensorWidthInches, float unused, float focalMm);
VERIMAST_API double ComputeHorizontalFOVd(double sensorWidthInches, double unused, double focalMm);

}  // namespace NVerimast
