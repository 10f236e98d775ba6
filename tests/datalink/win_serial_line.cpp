// The Windows serial path over a real line: Wine maps COMn through its
// dosdevices links to pseudo-terminals made by the driver (tests/wine/run.py),
// which writes on the master side when asked over loopback UDP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "hardware_impl.h"
#include "serial_support.h"
#include "log_capture.h"
#include "loopback.h"
#include "reading_serial.h"
#include "verimast/serial_line.h"

#include <windows.h>

using namespace NVerimast;
using Texts = std::vector<std::string>;

namespace {

int EnvInt(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}

// Asks the driver to act on the line's far end; returns its answer.
std::string Feeder(const std::string& request) {
    SocketLibrary library;
    SocketHandle s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = Loopback(EnvInt("VERIMAST_PTY_FEEDER"));
    sendto(s, request.data(), int(request.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout{5, 0};
    char answer[256] = {};
    int n = 0;
    if (select(int(s) + 1, &readable, nullptr, nullptr, &timeout) > 0) n = recv(s, answer, sizeof answer - 1, 0);
    CloseSocket(s);
    return n > 0 ? std::string(answer, size_t(n)) : std::string("no answer");
}

bool WriteOnLine(const Bytes& bytes) { return Feeder("W" + std::string(bytes.begin(), bytes.end())) == "ok"; }

bool WaitQueued(CReadingSerial& serial, int n) {
    for (int i = 0; i < 1000; ++i) {
        if (serial.GetReadCount() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class WineSerial : public ::testing::Test {
protected:
    void SetUp() override {
        port = EnvInt("VERIMAST_WINE_COM");
        highPort = EnvInt("VERIMAST_WINE_COM_HIGH");
        ASSERT_GT(port, 0) << "run through tests/wine/run.py, which makes the lines";
        ASSERT_GT(EnvInt("VERIMAST_PTY_FEEDER"), 0);
    }
    int port = 0, highPort = 0;
};

}  // namespace

TEST_F(WineSerial, MissingPortIsErrorTwo) {
    CVerimast_Hardware link;
    LogCapture log;
    EXPECT_FALSE(link.Open(SerialOptions(7)));
    EXPECT_EQ(log.Texts(), (Texts{"[Open] Begin", "Last Error - 2", "[Open] Serial failed", "[Open] Failed"}));
    EXPECT_EQ(link.GetLastError(), 2);
}

TEST_F(WineSerial, EnumerationListsTheDeviceLinks) {
    std::vector<SPortEntry> ports;
    ASSERT_TRUE(EnumeratePorts(ports));
    bool low = false, high = false;
    for (const SPortEntry& p : ports) {
        low |= p.port == port && p.name == "COM" + std::to_string(port);
        high |= p.port == highPort && p.name == "COM" + std::to_string(highPort);
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST_F(WineSerial, OpensAt115200WhateverTheOptionsSay) {
    CReadingSerial serial;
    ASSERT_TRUE(serial.Open(SerialOptions(port, 9600)));
    EXPECT_EQ(Feeder("T"), "115200 raw");
}

TEST(SerialLineSetting, IsBinary115200EightNoneOneWithoutFlowControl) {
    DCB dcb;
    std::memset(&dcb, 0xff, sizeof dcb);
    FillSerialLineSetting(dcb);
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fParity | dcb.fOutxCtsFlow | dcb.fOutxDsrFlow | dcb.fOutX | dcb.fInX | dcb.fNull | dcb.fAbortOnError,
              0u);
    EXPECT_EQ(dcb.fDtrControl, unsigned(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fRtsControl, unsigned(RTS_CONTROL_DISABLE));
}

TEST_F(WineSerial, PortsAboveNineOpenThroughTheDevicePrefix) {
    CReadingSerial serial;
    EXPECT_TRUE(serial.Open(SerialOptions(highPort)));
    EXPECT_TRUE(serial.IsOpen());
}

TEST_F(WineSerial, BytesOnTheLineArriveFramed) {
    CVerimast_Hardware link;
    ASSERT_TRUE(link.Init(false, false, false));
    ASSERT_TRUE(link.Open(SerialOptions(port)));
    ASSERT_TRUE(link.StartDataStream());
    ASSERT_TRUE(WriteOnLine(Join({WirePacket(1), WirePacket(2)})));
    SVerimast_Packet s;
    uint64_t count = 0;
    int got = 0;
    for (int i = 0; i < 1000 && got < 2; ++i) {
        got += link.FetchDataPacket(s, 0, count, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, 2);
    EXPECT_EQ(s.packetNumber, 2.0f);
}

TEST_F(WineSerial, TenQueuedBytesMakeTenReads) {
    CountingSerial serial;
    ASSERT_TRUE(serial.Open(SerialOptions(port)));
    ASSERT_TRUE(WriteOnLine(Bytes(10, 0x00)));
    ASSERT_TRUE(WaitQueued(serial, 10));
    serial.ProcessStream();
    EXPECT_EQ(serial.reads, 10);
    EXPECT_EQ(serial.GetReceptionStatus().totalCharsRead, 10u);
}
