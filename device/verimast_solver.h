// VerimastSolver: the "Verimast Device" in the host scene. It owns one crane
// link, publishes the settings as properties (kept in "@VerimastTracker.txt"),
// connects and disconnects, evaluates the samples onto a camera and drives
// the crane rig. All hooks run on the host's main thread; the evaluation
// runs single-threaded (multi-threaded evaluation is switched off).
#pragma once

#include <fbsdk/fbsdk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crane_rig.h"
#include "preset_library.h"
#include "sample_delay.h"
#include "take_times.h"
#include "verimast/datalink.h"
#include "verimast/timecode.h"

// Enumerations whose items the device fills at run time (rate presets,
// cranes, ports) hold any index: a fixed underlying type makes every int a
// value of theirs, where an enumeration of one item would hold only 0 and 1.
enum EUnitsEnum : int { kUnitsMetric = 0, kUnitsImperial = 1 };
enum ECameraFrameRate : int { kCameraFrameRateCustom = 0 };
enum ECraneEnum : int { kCraneNone = 0 };
enum EPortsEnum : int { kPortsNone = 0 };

// Channel indices of DeviceState::nodes, in user-id order from 565.
enum ECameraNode {
    kNodeTranslation = 0,
    kNodeRotation,
    kNodeFieldOfView,
    kNodeZoom,
    kNodeFocus,
    kNodeIris,
    kNodeTrackPosition,
    kNodeTimeCode,
    kNodePacketNumber,
    kCameraNodeCount
};
constexpr int kFirstNodeId = 565;

// The link's flags of the newest sample, as DeviceState::linkFlags keeps them.
enum ELinkFlag {
    kFlagCameraOn = 0,
    kFlagRunning,
    kFlagTimeCode,
    kFlagZoomCalibrated,
    kFlagFocusCalibrated,
    kFlagIrisCalibrated,
    kLinkFlagCount
};

// Shared by the device's connection, evaluation, recording and camera units.
struct DeviceState {
    int cameraGroup = -1;
    int craneGroup = -1;
    bool previousPlaying = false;
    bool previousRecordMode = false;
    bool recordArmed = false;
    bool recordingActive = false;
    ORSDK2015::FBTime recordStart;
    ORSDK2015::FBTime recordOffset;
    // The take's start as the crane's frame word: the sample held when playing
    // started, or, with no sample of the current stream then, the take's first
    // packet (takeStartFromFirstPacket). Its time is the take clock's, worked
    // out at the take's end from all of the take's packets.
    uint32_t takeStartWord = 0;
    bool takeStartFromFirstPacket = false;
    NVerimast::STakeClock takeClock;
    // The host keys a recording device's outputs at its own time; the take's
    // crane keys lie at their packets' times, made between these host times.
    ORSDK2015::FBTime takeHostStart;
    ORSDK2015::FBTime takeHostEnd;
    // The crane keys of the take, made live at a placeholder time each and
    // moved to their packet's key (the record index) once the take is clocked.
    struct CraneTakeKey {
        ORSDK2015::FBTime placeholder;
        int record;
    };
    std::vector<CraneTakeKey> craneTakeKeys;
    ORSDK2015::FBAnimationNode* nodes[kCameraNodeCount] = {};
    ORSDK2015::FBAnimationNode* craneNodes[kCraneJointCount] = {};
    int unitsCache = 0;
    bool linkFlags[kLinkFlagCount] = {};
    NVerimast::dataReceptionStatus statusCopy{};
    // The link's counters when "Clear Stats" was last pressed: the statistics
    // show what came since, and the link's own counters stay as they are.
    NVerimast::dataReceptionStatus statsBase{};
    // Packets the sender numbered but the link never saw, in this stream, and
    // their count when "Clear Stats" was pressed (0 again with a new stream).
    uint64_t lostPackets = 0;
    uint64_t lostBase = 0;
    double timeCodeRate = 0.0;
    double measuredRate = 0.0;
    uint32_t sampleCounter = 0;
    double rateWindowStart = 0.0;
    uint32_t rateWindowCount = 0;
    float spaceScale = 1.0f;
    double focusScale = 100.0;
    double zoomRange[2] = {0, 100};
    double focusRange[2] = {0, 100};
    double irisRange[2] = {0, 100};
    bool rightHanded = false;
    int rotationOrder = 0;
    double multRotation[3] = {1, 1, 1};
    double sensorWidthInches = 0.0;
    double sensorHeightInches = 0.0;
    double sensorAspect = 0.0;
    bool craneSelected = false;
    bool streamCamera = true;
    ORSDK2015::HdlFBPlug cameraHandle;
    NVerimast::SVerimast_Packet lastSample;
    // lastSample is this activation's: until then the camera is left alone.
    bool haveSample = false;
    // Whether this activation's stream has shown a whole second of time code,
    // so that the link's time-code rate can be believed.
    NVerimast::CTimeCodeRate streamTimeCodeRate;
    double lastSampleAt = 0.0;    // the evaluation's system time when it arrived
    double evaluationTime = 0.0;  // the system time of the evaluation under way
    bool silenceNoticed = false;  // the HUD said the crane went silent; it says when it is back
    bool rateCheckArmed = true;
    ORSDK2015::HdlFBPlug craneRoot;  // the crane model's "Root"; invalid without one
    bool calibratePanActive = false;
    bool calibrateTiltActive = false;
    // Serial activations wait this long for a first byte before asking about the cable.
    double cableCheckDeadline = 0.0;
    bool cableQuestionAsked = false;
    // The link's recording is shared by takes and the packet log: a take's
    // packets are its first takePackets (-1 while it records), held until
    // saved or a new take starts; the log has written the first packetsLogged.
    // The device switched itself off because its link was lost or would not
    // open again: the take it was recording or saving is still saved.
    bool offForLostLink = false;
    bool takeHeld = false;
    int takePackets = -1;
    int packetsLogged = 0;
};

struct KeptSetting;

// What the evaluation's transport watch reports, record-mode change first.
enum class ERecordEvent { kArmed, kDisarmed, kStarted, kStopped };

class VerimastSolver : public ORSDK2015::FBConstraintSolver {
    FBSDK_DECLARE_CLASS(VerimastSolver, ORSDK2015::FBConstraintSolver)

public:
    explicit VerimastSolver(const char* name);
    ~VerimastSolver() override;

    // ---- Host hooks ----
    bool PlugDataNotify(ORSDK2015::FBPlugDataAction action, ORSDK2015::FBPlug* plug, void* data = nullptr,
                        void* dataOld = nullptr, int dataSize = 0) override;
    bool PlugNotify(ORSDK2015::FBConnectionAction action, ORSDK2015::FBPlug* plug, int index,
                    ORSDK2015::FBPlug* other = nullptr,
                    ORSDK2015::FBConnectionType type = ORSDK2015::kFBConnectionTypeNone,
                    ORSDK2015::FBPlug* newPlug = nullptr) override;
    void FBDelete() override;
    bool FBCreate() override;
    void FBDestroy() override;
    bool UseCustomPropertyViewSet() override { return true; }
    bool FbxStore(void* fbxObject, int phase) override;
    bool FbxRetrieve(void* fbxObject, int phase) override;
    void OnActiveChanged() override;
    void RemoveNodes() override;
    void SetupNodes() override;
    bool AnimationNodeNotify(ORSDK2015::FBAnimationNode* connector, ORSDK2015::FBEvaluateInfo* info,
                             ORSDK2015::FBConstraintInfo* constraintInfo = nullptr) override;
    void OnLiveChanged() override;

    // The property views of the class, declared once by the plug-in at load.
    static void AddPropertyViews();

    // ---- Settings ----
    void ExchangeSettings(ORSDK2015::FBConfigFile& file, bool write, ORSDK2015::FBProperty* only = nullptr);
    void ApplySensorSize();
    void CalibrationReset();

    // ---- Connection ----
    void ReinitLink();
    void RefreshPortList();
    NVerimast::SOptions BuildLinkOptions();
    std::string SelectedPortName();
    void ReconnectJob(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void QueueReconnect();

    // ---- Camera ----
    bool EnsureCamera();
    bool CheckCamera();
    ORSDK2015::FBCamera* BoundCamera() const;
    void BindCameraJob(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void QueueBindCamera();

    // ---- Evaluation ----
    int FetchSample(NVerimast::SVerimast_Packet& sample);
    void ConvertSample(NVerimast::SVerimast_Packet& sample) const;
    void HoldForDelay(const NVerimast::SVerimast_Packet& newest, int packets, double now);
    // The sample the live camera and crane show: the newest, or with a
    // "Tracking Delay" the one that many frames older; null while none is.
    const NVerimast::SVerimast_Packet* ShownSample() const;
    // The parts of one evaluation, in the order it runs them.
    void FollowPlayer(bool recordMode, bool playing);
    void EvaluateStream(ORSDK2015::FBPlayerControl& player, bool recordMode, ORSDK2015::FBEvaluateInfo* info,
                        double now);
    void CopyLinkStatus();
    void WriteCameraNodes(const NVerimast::SVerimast_Packet* shown, ORSDK2015::FBEvaluateInfo* info);
    void MeasureSampleRate(double now);

    // ---- Recording ----
    void OnRecordStateChanged(ERecordEvent event);
    void AutoSaveJob(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void KeysFromCache();
    int TakePacketCount() const;
    // The take's own packets tell the time code's rate only at its end
    // (`fromTake`); as it starts, the stream does.
    uint32_t RecordedFrameWord(int k) const;
    void ClockTakeRecords();
    void SettleCraneTakeKeys();
    ORSDK2015::FBTime CraneTakeKeyTime();
    void BeginTake();
    void EndTake();
    // Each returns why the file was not written, or empty when it was.
    std::string SaveCameraScene(const std::string& path);
    std::string SaveTakeCgi(const std::string& path);

    // ---- Crane model and drive (device_crane.cpp) ----
    void ApplyCranePresetJob(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    bool LoadCraneModel(const CranePreset& preset);
    void UnloadCraneModel();
    bool BindJoints();
    void ShowTracks(int count);
    void PlotCraneAnimationJob(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void SelectRoot();
    // Creates the joints' nodes from `nextId` on; returns the next free id.
    int SetupCraneNodes(int nextId);
    void DriveCraneLive(const NVerimast::SVerimast_Packet& sample, ORSDK2015::FBEvaluateInfo* info);
    void DriveCraneFromCamera(ORSDK2015::FBEvaluateInfo* info);
    void WriteCraneJoints(ORSDK2015::FBEvaluateInfo* info);
    void KeyCraneJoints(const ORSDK2015::FBTime& time);

    // ---- Pivot calibration (device_calibration.cpp) ----
    void ToggleCalibration(bool pan);
    bool FinishPivotCalibration();
    void CollectCalibrationPosition(ORSDK2015::FBEvaluateInfo* info);
    void CalibrationSave();
    void CalibrationLoad();

    // "Clear Stats": the shown statistics count from now on.
    void ResetShownStatistics();
    // A reception counter as the statistics show it: counted since the last "Clear Stats".
    static uint32_t ShownCount(uint32_t current, uint32_t base);

    void WatchCraneSilence(double now, int fetched);
    void WatchSerialCable(double now);
    void CableQuestionJob(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    // "Active" off because the link is gone; a take under way ends and is saved.
    void SwitchOffForLostLink();

    // ---- Logging ----
    void StartCommunicationLogs();
    void StopCommunicationLogs();
    void LogPackets();

    const DeviceState& State() const { return m_state; }
    NVerimast::CVerimast_Hardware& Link() { return m_link; }
    const PresetLibrary& Presets() const { return m_presets; }
    CraneRig& Rig() { return *m_rig; }
    // The camera positions a pivot calibration has collected so far.
    const std::vector<rig::Vec3>& CalibrationPoints() const { return m_calibrationPoints; }

    // ---- Published properties (display names in comments where they differ) ----
    // Each is a row of property_table.cpp, which gives its name, callbacks,
    // initial value, limits, flags, view folder and settings key.
    ORSDK2015::FBPropertyBool StreamCamera;
    ORSDK2015::FBPropertyListObject Camera;
    ORSDK2015::FBPropertyAction NewCamera;
    ORSDK2015::FBPropertyBool ShowHUD;
    ORSDK2015::FBPropertyTime ShowHUDMessageDuration;

    ORSDK2015::FBPropertyBool AutoConnect;
    ORSDK2015::FBPropertyBaseEnum<EPortsEnum> AvaliablePorts;
    ORSDK2015::FBPropertyAction Refresh;
    ORSDK2015::FBPropertyBool Alternative;
    ORSDK2015::FBPropertyBool UseUDPCommunication;
    ORSDK2015::FBPropertyInt NetworkPort;
    ORSDK2015::FBPropertyString NetworkAddress;
    ORSDK2015::FBPropertyBool NetworkBindAnyAddress;
    ORSDK2015::FBPropertyBool NetworkBroadcast;
    ORSDK2015::FBPropertyBool UsePackedRawData;

    ORSDK2015::FBPropertyBaseEnum<EUnitsEnum> Units;
    ORSDK2015::FBPropertyDouble SensorWidth;
    ORSDK2015::FBPropertyDouble SensorHeight;

    ORSDK2015::FBPropertyBool UseTimeCodeFrameRate;
    ORSDK2015::FBPropertyDouble TimeCodeFrameRate;
    ORSDK2015::FBPropertyDouble StreamingRate;
    ORSDK2015::FBPropertyDouble CameraFrameRate;
    ORSDK2015::FBPropertyBaseEnum<ECameraFrameRate> CameraRatePresets;
    ORSDK2015::FBPropertyInt TrackingDelay;  // "Tracking Delay": frames of "Camera Frame Rate"

    ORSDK2015::FBPropertyBool RecordPacketsFromCache;
    ORSDK2015::FBPropertyBool RecordRelativeTime;
    ORSDK2015::FBPropertyBool UseAbsoluteTimeRange;

    ORSDK2015::FBPropertyBaseEnum<ECraneEnum> CameraCranePresets;
    ORSDK2015::FBPropertyInt AmountOfTracks;
    ORSDK2015::FBPropertyAction PlotCraneAnimation;

    ORSDK2015::FBPropertyString StoragePath;
    ORSDK2015::FBPropertyBool AutoSave;

    ORSDK2015::FBPropertyBool LogCommunicateEnable;
    ORSDK2015::FBPropertyString LogCommunicateFilename;
    ORSDK2015::FBPropertyAction LogCommunicateReveal;
    ORSDK2015::FBPropertyBool LogPacketsEnable;
    ORSDK2015::FBPropertyString LogPacketsFilename;
    ORSDK2015::FBPropertyAction LogPacketsReveal;

    ORSDK2015::FBPropertyBool RightHandedCoordSys;
    ORSDK2015::FBPropertyDouble SpaceScale;
    ORSDK2015::FBPropertyBaseEnum<NVerimast::ERotationOrder> RotationOrder;
    ORSDK2015::FBPropertyVector3d MultRotation;
    ORSDK2015::FBPropertyVector2d ZoomRange;
    ORSDK2015::FBPropertyVector2d FocusRange;
    ORSDK2015::FBPropertyVector2d IrisRange;
    ORSDK2015::FBPropertyDouble FocusScale;

    ORSDK2015::FBPropertyVector3d CameraPivotOffset;
    ORSDK2015::FBPropertyVector3d RollPivotOffset;
    ORSDK2015::FBPropertyVector3d TiltPivotOffset;
    ORSDK2015::FBPropertyVector3d PanPivotOffset;
    ORSDK2015::FBPropertyAction CalibratePanOffset;
    ORSDK2015::FBPropertyAction CalibrateTiltOffset;
    ORSDK2015::FBPropertyAction CraneCalibrationReset;
    ORSDK2015::FBPropertyAction CraneCalibrationSave;
    ORSDK2015::FBPropertyAction CraneCalibrationLoad;
    ORSDK2015::FBPropertyBool StabilizeCrane;
    ORSDK2015::FBPropertyBool StabilizeCraneDebugDisplay;

    ORSDK2015::FBPropertyAction ClearStats;
    ORSDK2015::FBPropertyInt TotalCharsRead;
    ORSDK2015::FBPropertyInt TotalCheckSumErrors;
    ORSDK2015::FBPropertyInt TotalMissedSyncs;
    ORSDK2015::FBPropertyInt CompletePackets;
    ORSDK2015::FBPropertyInt LostPackets;
    ORSDK2015::FBPropertyBool PacketHasTimeCode;
    ORSDK2015::FBPropertyBool DataIsCalibrated;

    ORSDK2015::FBPropertyAction Help;
    ORSDK2015::FBPropertyAction About;

private:
    // The rows of property_table.cpp: published with their limits and flags,
    // then given their initial values.
    void PublishProperties();
    void SetInitialValues();
    void PrepareSolver();
    void ExchangeSetting(ORSDK2015::FBConfigFile& file, bool write, const KeptSetting& kept,
                         ORSDK2015::FBProperty& property);
    void ExchangePortNumber(ORSDK2015::FBConfigFile& file, bool write, const KeptSetting& kept);
    void ExchangeItemText(ORSDK2015::FBConfigFile& file, bool write, const KeptSetting& kept,
                          ORSDK2015::FBPropertyEnum& property);
    void ReactToValueSet(ORSDK2015::FBProperty* property);
    void ApplyRateRules(bool presetChanged);
    void OnCameraConnecting(ORSDK2015::FBPlug* camera);
    void OnCameraDisconnecting(ORSDK2015::FBPlug* camera);
    void RemoveCameraReference();
    void WriteSettingFor(ORSDK2015::FBProperty* property);
    void RemoveCraneReferences();
    rig::Mat4 CraneRootMatrix(ORSDK2015::FBEvaluateInfo* info);
    rig::Mat4 CameraParentMatrix(ORSDK2015::FBEvaluateInfo* info);
    rig::Vec3 CameraPivotPoint(const rig::Mat4& camera);

    NVerimast::CVerimast_Hardware m_link;
    PresetLibrary m_presets;
    std::unique_ptr<CraneRig> m_rig{new CraneRig};
    std::vector<rig::Vec3> m_calibrationPoints;
    DeviceState m_state;
    SampleDelay m_delay;
    LiveSampleTimes m_liveTimes;
    // "@VerimastTracker.txt", read once at creation, written key by key.
    std::unique_ptr<ORSDK2015::FBConfigFile> m_settings;
    // Suppresses settings writes while FBCreate assigns initial values, so a
    // new device never overwrites the user's stored settings with defaults.
    bool m_creating = false;
    FILE* m_packetLog = nullptr;
    FILE* m_commLog = nullptr;  // this device's link log ("Log Communicate Enable")
    // The port enumeration shows the link's ports (not the "no ports" item).
    bool m_listedPorts = false;
    bool m_created = false;
};
