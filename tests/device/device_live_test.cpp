// The device live in the stand-in host: real loopback UDP and real
// pseudo-terminals, evaluations with simulated time.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plugin_fixture.h"
#include "loopback.h"
#if !defined(_WIN32)  // pseudo-terminals as serial lines: POSIX only
#include "pty_port.h"
#endif
#include "verimast/cgi_take.h"
#include "verimast/datalink.h"

using namespace ORSDK2015;

namespace {

// Tests built on this follow one order: UdpDevice or LiveSerialDevice makes the device, GoLive or
// "Active" connects it, a sender queues packets, then Run evaluates. Between sending and Run a
// test waits, with Settle for UDP or WaitQueued for a pseudo-terminal, because the bytes travel in
// real time while Run moves simulated time.
class Live : public HostTest {
protected:
    // A device on UDP, not yet active, with automatic reconnects off so
    // every connection in a test is the test's own.
    FBConstraint* UdpDevice(int port) {
        FBComponent* d = NewDevice();
        Set(d, "Auto Connect", "false");
        Set(d, "Use UDP Communication", "true");
        Set(d, "Network Port", std::to_string(port));
        host::RunIdle();  // the creation's reconnect job finds Auto Connect off
        // Unchecked cast: NewDevice hands back an FBComponent, but tests need the constraint's
        // ReferenceGetCount for the "Camera" group.
        return static_cast<FBConstraint*>(d);
    }
    // Active, with its camera in the "Camera" group; the camera.
    static FBComponent* GoLive(FBConstraint* d) {
        // Gives null when no camera of that name exists, so tests that read channels check the
        // result first. Without the idle tick the camera would be bound but not yet in its group.
        Set(d, "Active", "true");
        host::RunIdle();
        return Find("Verimast:Camera");
    }
    // A device switched on for the serial port listed first, automatic reconnects off.
    FBComponent* LiveSerialDevice() {
        // The port has to be listed before this call: the device takes its port list at creation,
        // and a port added later needs "Refresh". No port is chosen here, so the device stays on
        // its default choice.
        FBComponent* d = NewDevice();
        Set(d, "Auto Connect", "false");
        host::RunIdle();
        Set(d, "Active", "true");
        return d;
    }
    // Evaluations `step` seconds apart, with idle ticks between them.
    static void Run(int evaluations, double step = 0.04) {
        // Time moves before the evaluation, so no two evaluations share a time, and idle jobs run
        // after it. The default step of 0.04 s makes 25 evaluations a second, the same as the
        // default "Camera Frame Rate"; Run(60, 0.05) covers 3 simulated seconds.
        for (int i = 0; i < evaluations; ++i) {
            FBTime t;
            t.SetSecondDouble(step);
            host::AdvanceTime(t);
            host::Evaluate();
            host::RunIdle();
        }
    }
    static FBComponent* Find(const char* name) { return FBSystem::TheOne().Scene->FindComponent(name); }
    // Reads the property's text as blank-separated numbers and stops at the first thing that is
    // not one: "5 6 7" gives {5, 6, 7}. A text that starts with no number gives an empty vector,
    // so callers that index [0] rely on a numeric property.
    static std::vector<double> Numbers(FBComponent* c, const char* property) {
        std::vector<double> v;
        std::istringstream in(Get(c, property));
        for (double x; in >> x;) v.push_back(x);
        return v;
    }
    // x, y and z can be varied so a test can tell samples apart by position; the lens, track and
    // angle values are the same in each packet. frameWord goes onto the wire as given, either a
    // TimeCodeWord or a plain number.
    static Bytes Packet(uint32_t number, uint32_t frameWord, float x = 1, float y = 2, float z = 3) {
        VerimastWire::WireFields f;
        f.packetNumber = number;
        f.frameWord = frameWord;
        f.x = x, f.y = y, f.z = z;
        f.pan = 10, f.tilt = 20, f.roll = 30;
        // Zoom, focus and iris are sent negative and show up positive on the camera: -35 reads as
        // 35, -2.8 as 2.8, and -0.5 becomes a distance of 1 / 0.5 × 100 = 200.
        f.zoom = -35, f.focus = -0.5f, f.iris = -2.8f, f.track = 1.5f;
        // Sized before encoding, since the encoder gets a bare pointer. The byte counts expected
        // elsewhere, such as 256 for four packets, rest on these 64 bytes.
        Bytes b(64);
        VerimastWire::EncodeWirePacket(f, b.data());
        return b;
    }
};

}  // namespace

TEST_F(Live, ActivationCreatesAndBindsTheCamera) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    // The camera comes with activation, not with the device.
    EXPECT_EQ(Find("Verimast:Camera"), nullptr);
    Set(d, "Active", "true");
    FBComponent* camera = Find("Verimast:Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Get(camera, "Parent"), "Root");
    EXPECT_EQ(Get(d, "Camera"), "Verimast:Camera");
    EXPECT_EQ(Get(d, "Live"), "true");
    EXPECT_EQ(Get(d, "Recording"), "true");
    EXPECT_EQ(HudTake(), std::vector<std::string>{"Connected on port UDP " + std::to_string(port)});
    // Bound to the "Camera" property already, but not yet in the reference group: the two happen
    // at different moments, and code that reads the group right after activation finds it empty.
    EXPECT_EQ(d->ReferenceGetCount(0), 0);
    host::RunIdle();  // the camera joins the "Camera" group one idle tick later
    EXPECT_EQ(d->ReferenceGetCount(0), 1);
    // The six named channels were created on the camera.
    for (const char* name : {"Zoom", "Specific Distance", "Iris", "TrackPos", "Packet Number"})
        EXPECT_STREQ(Prop(camera, name)->GetPropertyTypeName(), "Number") << name;
    // One vector holds the whole time code as hours, minutes, seconds and frames, so it differs in
    // type from the other five channels.
    EXPECT_STREQ(Prop(camera, "TimeCode")->GetPropertyTypeName(), "Vector4D");
}

TEST_F(Live, BoundAndCreatedCamerasTakeTheDevicesSensor) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    // Reads width and height in inches and the aspect ratio, in that order; expectSensor takes
    // millimetres and converts with 0.0393701. The default 23.7744 × 13.3604 mm comes to about
    // 0.936 × 0.526 inches with a ratio near 1.779.
    auto film = [](FBComponent* camera) {
        return std::vector<double>{std::stod(Get(camera, "FilmWidth")), std::stod(Get(camera, "FilmHeight")),
                                   std::stod(Get(camera, "FilmAspectRatio"))};
    };
    auto expectSensor = [&](FBComponent* camera, double widthMm, double heightMm) {
        const std::vector<double> got = film(camera);
        EXPECT_NEAR(got[0], widthMm * 0.0393701, 1e-9);
        EXPECT_NEAR(got[1], heightMm * 0.0393701, 1e-9);
        EXPECT_NEAR(got[2], widthMm / heightMm, 1e-9);
    };
    // Created at activation.
    FBComponent* created = GoLive(d);
    ASSERT_NE(created, nullptr);
    expectSensor(created, 23.7744, 13.3604);
    // A camera of the user's, bound by hand, after the sensor changed.
    Set(d, "Sensor Width", "36");
    // Both sizes change before the new camera exists, so what it shows later can come only from
    // binding. 36 × 24 mm gives a ratio of 1.5, clearly apart from the host's 4 / 3.
    Set(d, "Sensor Height", "24");
    auto* own = new FBCamera("Own Camera");
    EXPECT_NEAR(film(own)[2], 4.0 / 3.0, 1e-9);  // the host's film back until bound
    auto& camera = *static_cast<FBPropertyListObject*>(Prop(d, "Camera"));
    // The camera made at activation is taken out first, which leaves the user's camera as the one
    // object bound. Connecting is all it takes for the sensor to arrive: no evaluation or idle
    // tick runs before the check.
    FBDisconnect(camera.GetAt(0), &camera);
    FBConnect(own, &camera);
    expectSensor(own, 36, 24);
}

TEST_F(Live, CameraChannelsFollowTheSamples) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    FBComponent* camera = GoLive(d);
    ASSERT_NE(camera, nullptr);
    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(Packet(7, VerimastWire::TimeCodeWord(10, 20, 30, 12))));
    Settle();
    Run(1);
    // Metres become centimetres and the axes change places: wire (x, y, z) turns into (-y, z, -x)
    // × 100, so (1, 2, 3) gives (-200, 300, -100). Pan 10, tilt 20 and roll 30 turn into (tilt,
    // -pan, -roll) = (20, -10, -30).
    EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-200, 300, -100}));
    EXPECT_EQ(Numbers(camera, "Lcl Rotation"), (std::vector<double>{20, -10, -30}));
    double sensorInches = 23.7744 * 0.0393701;
    // The angle comes from the film width in inches and the zoom as a focal length of 35, so this
    // also fails if the sensor size did not reach the camera.
    EXPECT_NEAR(Numbers(camera, "Field Of View")[0], NVerimast::ComputeHorizontalFOVd(sensorInches, 0, 35), 1e-4);
    EXPECT_NEAR(Numbers(camera, "Zoom")[0], 35, 1e-6);
    EXPECT_NEAR(Numbers(camera, "Specific Distance")[0], 200, 1e-4);  // 1 / 0.5 × "Focus Scale" 100
    EXPECT_NEAR(Numbers(camera, "Iris")[0], 2.8, 1e-6);
    EXPECT_NEAR(Numbers(camera, "TrackPos")[0], 1.5, 1e-6);
    EXPECT_EQ(Numbers(camera, "TimeCode"), (std::vector<double>{10, 20, 30, 12}));
    EXPECT_EQ(Numbers(camera, "Packet Number"), std::vector<double>{7});
    EXPECT_EQ(Get(d, "Complete Packets"), "1");
    EXPECT_EQ(Get(d, "Packet Has TimeCode"), "true");
    EXPECT_EQ(Get(d, "Data Is Calibrated"), "true");

    // "Space Scale" scales position and track, not rotation; nothing new keeps the last sample.
    Set(d, "Space Scale", "2");
    // A second packet with a new number and frame, so the scaled values are those of a fresh
    // sample.
    ASSERT_TRUE(tx.Send(Packet(8, VerimastWire::TimeCodeWord(10, 20, 30, 13))));
    Settle();
    Run(1);
    EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-400, 600, -200}));
    EXPECT_NEAR(Numbers(camera, "TrackPos")[0], 3.0, 1e-6);
    EXPECT_EQ(Numbers(camera, "Lcl Rotation"), (std::vector<double>{20, -10, -30}));
    // Three evaluations without a packet: the channels hold number 8 and do not fall back to an
    // empty sample.
    Run(3);
    EXPECT_EQ(Numbers(camera, "Packet Number"), std::vector<double>{8});
}

TEST_F(Live, RightHandedCoordSysTurnsThePositionsAxes) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    // Set before going live, so the first sample is already turned. The scaled position before
    // turning is (-400, 600, -200).
    Set(d, "Right Handed Coord Sys", "true");
    Set(d, "Space Scale", "2");
    FBComponent* camera = GoLive(d);
    ASSERT_NE(camera, nullptr);
    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(Packet(1, 0)));
    Settle();
    Run(1);
    // (-200, 300, -100) scaled by 2, then (x, y, z) to (x, z, -y); the rotation stays.
    EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-400, -200, -600}));
    EXPECT_EQ(Numbers(camera, "Lcl Rotation"), (std::vector<double>{20, -10, -30}));
}

TEST_F(Live, MultRotationScalesEachRotationChannel) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    Set(d, "Mult Rotation", "2 1 -0.5");
    FBComponent* camera = GoLive(d);
    ASSERT_NE(camera, nullptr);
    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(Packet(1, 0)));
    Settle();
    Run(1);
    // Each factor meets its own channel after the axes are arranged: 20 × 2 = 40, -10 × 1 = -10
    // and -30 × -0.5 = 15. The position is untouched.
    EXPECT_EQ(Numbers(camera, "Lcl Rotation"), (std::vector<double>{40, -10, 15}));
    EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-200, 300, -100}));
}

// The empty sample is no camera: "Field Of View" 0 lies outside 1-179, and
// an old activation's sample would undo what the user set meanwhile.
TEST_F(Live, NothingReachesTheCameraBeforeTheFirstSampleOfAnActivation) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    FBComponent* camera = GoLive(d);
    ASSERT_NE(camera, nullptr);
    const std::vector<std::string> channels = {"Lcl Translation",   "Lcl Rotation", "Field Of View", "Zoom",
                                               "Specific Distance", "Iris",         "TrackPos",      "TimeCode",
                                               "Packet Number"};
    // Compared as text over all nine channels, so a write of any kind shows, even to a channel
    // whose meaning does not matter here.
    auto values = [&] {
        std::vector<std::string> v;
        for (const std::string& c : channels) v.push_back(c + " = " + Get(camera, c.c_str()));
        return v;
    };
    // Taken after going live, because activation itself sets up the camera; what must stay the
    // same is the state from here until a packet arrives.
    const std::vector<std::string> before = values();
    Run(3);
    EXPECT_EQ(values(), before);

    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(Packet(1, 0)));
    Settle();
    Run(1);
    EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-200, 300, -100}));
    Set(d, "Active", "false");
    // Changed while the device is off, as a user would. The last sample of the first activation
    // held (-200, 300, -100), so if it were replayed after switching on again, these values would
    // be lost.
    Set(camera, "Lcl Translation", "5 6 7");
    Set(camera, "Field Of View", "50");
    Set(d, "Active", "true");
    Run(3);
    EXPECT_EQ(Get(camera, "Lcl Translation"), "5 6 7");
    EXPECT_EQ(Get(camera, "Field Of View"), "50");
    ASSERT_TRUE(tx.Send(Packet(2, 0, 4, 5, 6)));
    Settle();
    Run(1);
    // The second activation works normally once its own packet comes in: wire (4, 5, 6) gives
    // (-500, 600, -400).
    EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-500, 600, -400}));
}

// The HUD tells a crane that stops sending, once, and its coming back; the
// host's own clock measures it (the real pause runs in crane_pause_orhost).
TEST_F(Live, SilenceAndDataComingBackAreSaidOnTheHud) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    FBComponent* camera = GoLive(d);
    ASSERT_NE(camera, nullptr);
    Run(100);  // 4 s before any data: nothing has stopped yet
    HudTake();
    EXPECT_EQ(HudTake(), std::vector<std::string>{});
    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(Packet(1, 100)));
    Settle();
    Run(1);
    Run(49);  // 1.96 s since the packet
    EXPECT_EQ(HudTake(), std::vector<std::string>{});
    Run(1);
    EXPECT_EQ(HudTake(), std::vector<std::string>{"No data from the crane for 2 s"});
    Run(200);  // said once, however long it lasts
    EXPECT_EQ(HudTake(), std::vector<std::string>{});
    ASSERT_TRUE(tx.Send(Packet(2, 101)));
    Settle();
    Run(1);
    EXPECT_EQ(HudTake(), std::vector<std::string>{"Data from the crane again after 10 s"});
    EXPECT_EQ(Numbers(camera, "Packet Number"), std::vector<double>{2});
    ASSERT_TRUE(tx.Send(Packet(3, 102)));
    Settle();
    Run(1);
    EXPECT_EQ(HudTake(), std::vector<std::string>{});

    // Off line nothing is expected, so nothing is said.
    Set(d, "Live", "false");
    Run(100);
    EXPECT_EQ(HudTake(), std::vector<std::string>{});
}

TEST_F(Live, StreamingRateAndTheFrameRateWarning) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    Set(d, "Active", "true");
    host::RunIdle();
    // Drops the connection message, so the comparison after the loop sees just what streaming
    // itself said.
    HudTake();
    UdpSender tx(port);
    // 25 packets per second of a 30-frame time code, evaluated at 50 Hz.
    for (uint32_t i = 0; i < 75; ++i) {
        // Sends on even steps only: one packet per 2 × 0.02 s makes 25 a second. The time code
        // counts packets, 30 to a second, so i = 58 carries frame 29 and i = 60 starts second 1 at
        // frame 0. The 38 packets sent pass that turn once.
        if (i % 2 == 0) tx.Send(Packet(i, VerimastWire::TimeCodeWord(1, 0, (i / 2) / 30, (i / 2) % 30)));
        Settle();
        Run(1, 0.02);
    }
    EXPECT_NEAR(std::stod(Get(d, "Streaming Rate")), 25.0, 1.0);
    EXPECT_EQ(Get(d, "TimeCode Frame Rate"), "30");
    // A 30-frame time code against the default camera rate of 25 brings the warning, and the
    // whole-list comparison proves it is said once, however many packets follow.
    EXPECT_EQ(HudTake(), std::vector<std::string>{"Packet Frame Rate is higher then Camera Frame Rate!"});
    Set(d, "Live", "false");
    Set(d, "Live", "true");  // going live re-arms the warning once
    for (uint32_t i = 0; i < 4; ++i) {
        tx.Send(Packet(i, VerimastWire::TimeCodeWord(1, 0, 0, 29)));
        Settle();
        Run(1);
    }
    // Counted, not compared whole, because going live again may put other messages in the list.
    // Four packets arrive and the warning still appears once.
    std::vector<std::string> hud = HudTake();
    EXPECT_EQ(std::count(hud.begin(), hud.end(), "Packet Frame Rate is higher then Camera Frame Rate!"), 1);
}

TEST_F(Live, TrackingDelayShowsTheSampleThatManyFramesBeforeTheNewest) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    Set(d, "Tracking Delay", "3");
    FBComponent* camera = GoLive(d);
    ASSERT_NE(camera, nullptr);
    const std::string untouched = Get(camera, "Lcl Translation");
    UdpSender tx(port);
    for (uint32_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // x carries the packet's own number, so the position tells which sample is shown: packet 5
        // puts -500 in the last channel.
        ASSERT_TRUE(tx.Send(Packet(n, VerimastWire::TimeCodeWord(1, 0, 0, n), float(n))));
        Settle();
        Run(1);
        if (n <= 3) {
            EXPECT_EQ(Get(camera, "Lcl Translation"), untouched);  // nothing that old has arrived
        } else {
            // With a delay of 3, the fourth packet is the first to show anything, and it shows
            // packet 1; the eighth shows packet 5.
            EXPECT_EQ(Numbers(camera, "Packet Number"), std::vector<double>{double(n - 3)});
            EXPECT_EQ(Numbers(camera, "Lcl Translation"), (std::vector<double>{-200, 300, -100.0 * (n - 3)}));
            EXPECT_EQ(Numbers(camera, "TimeCode"), (std::vector<double>{1, 0, 0, double(n - 3)}));
        }
        // The statistics count the newest.
        EXPECT_EQ(Get(d, "Complete Packets"), std::to_string(n));
    }
    // Nothing new: the delayed sample stays; back to 0 shows the newest at once.
    Run(2);
    // The delay counts samples, not evaluations: two more evaluations without a packet leave 8 - 3
    // = 5 in place.
    EXPECT_EQ(Numbers(camera, "Packet Number"), std::vector<double>{5});
    Set(d, "Tracking Delay", "0");
    Run(1);
    EXPECT_EQ(Numbers(camera, "Packet Number"), std::vector<double>{8});
}

TEST_F(Live, ClearStatsCountsFromThePress) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    GoLive(d);
    UdpSender tx(port);
    auto stats = [&] {
        return Get(d, "Total Chars Read") + " " + Get(d, "Total Check Sum Errors") + " " +
               Get(d, "Total Missed Syncs") + " " + Get(d, "Complete Packets");
    };
    Bytes damaged = Packet(9, 0);
    // One flipped bit is enough to make the checksum fail while the packet keeps its length and
    // place in the stream.
    damaged[20] ^= 0x40;
    for (const Bytes& b : {Packet(1, 0), Packet(2, 0), damaged, Packet(3, 0)}) ASSERT_TRUE(tx.Send(b));
    Settle();
    Run(1);
    // Four packets of 64 bytes make 256 characters. The damaged one is counted among them and as
    // one checksum error, but not as complete, and it costs no sync.
    EXPECT_EQ(stats(), "256 1 0 3");
    Trigger(d, "Clear Stats");
    EXPECT_EQ(stats(), "0 0 0 0");
    // Evaluations refresh the figures, so these two prove that the old totals do not come back
    // once cleared.
    Run(2);
    EXPECT_EQ(stats(), "0 0 0 0");
    for (const Bytes& b : {Packet(4, 0), Packet(5, 0)}) ASSERT_TRUE(tx.Send(b));
    Settle();
    Run(1);
    // Two packets after the press: 2 × 64 = 128 characters, and the earlier checksum error stays
    // gone.
    EXPECT_EQ(stats(), "128 0 0 2");
}

TEST_F(Live, LostPacketsCountTheSendersGapsOfThisStream) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    GoLive(d);
    UdpSender tx(port);
    auto send = [&](std::initializer_list<uint32_t> numbers) {
        for (uint32_t n : numbers) ASSERT_TRUE(tx.Send(Packet(n, 0)));
        Settle();
        Run(1);
    };
    send({1, 2, 5, 6});
    EXPECT_EQ(Get(d, "Lost Packets"), "2");
    Trigger(d, "Clear Stats");
    EXPECT_EQ(Get(d, "Lost Packets"), "0");
    send({7, 10});
    EXPECT_EQ(Get(d, "Lost Packets"), "2");
    // Going live again starts a new stream: its numbers are counted afresh.
    Set(d, "Live", "false");
    Set(d, "Live", "true");
    Run(1);
    EXPECT_EQ(Get(d, "Lost Packets"), "0");
    send({100, 101, 103});
    EXPECT_EQ(Get(d, "Lost Packets"), "1");
}

#if !defined(_WIN32)  // the serial ports of a folder (VERIMAST_COM_DIR) are the POSIX port list
TEST_F(Live, FailedConnectionsTurnBothSwitchesOff) {
    // A missing serial port.
    FBComponent* serial = NewDevice("serial");
    Set(serial, "Auto Connect", "false");
    host::RunIdle();
    HudTake();
    Set(serial, "Active", "true");
    EXPECT_EQ(Get(serial, "Live"), "false");
    EXPECT_EQ(Get(serial, "Active"), "false");
    EXPECT_EQ(HudTake(), std::vector<std::string>{"FAILED to connect: no serial port is chosen"});
    serial->FBDelete();

    // A UDP port another receiver holds: a failure too, naming the port.
    int port = FreeUdpPort();
    NVerimast::CVerimast_Hardware other;
    NVerimast::SOptions o;
    NVerimast::SetDefaultOptions(o);
    o.useUdp = true;
    o.port = port;
    ASSERT_TRUE(other.Open(o));
    FBConstraint* d = UdpDevice(port);
    HudTake();
    Set(d, "Active", "true");
    EXPECT_EQ(Get(d, "Live"), "false");
    EXPECT_EQ(Get(d, "Active"), "false");
    EXPECT_EQ(HudTake(), std::vector<std::string>{"FAILED to connect on port UDP " + std::to_string(port)});
}
#endif

#if !defined(_WIN32)
TEST_F(Live, PortChoiceWithAndWithoutAutoConnect) {
    for (bool autoConnect : {true, false}) {
        SCOPED_TRACE(autoConnect ? "Auto Connect" : "no Auto Connect");
        host::DeleteAllComponents();
        WriteConfig("");  // the first round's device kept its port choice
        PtyPort com3("com3");
        PtyPort com4(nullptr);
        com4.LinkInto(com3.Folder(), "com4");
        SetEnvironmentValue("VERIMAST_COM_DIR", com3.Folder().c_str());
        FBComponent* d = NewDevice();
        Set(d, "Auto Connect", "false");
        host::RunIdle();
        ASSERT_EQ(Get(d, "Avaliable Ports"), "COM3");
        Set(d, "Active", "true");
        EXPECT_EQ(HudTake(), std::vector<std::string>{"Connected on port COM3"});
        Set(d, "Auto Connect", autoConnect ? "true" : "false");
        Set(d, "Avaliable Ports", "COM4");
        EXPECT_EQ(Get(d, "Avaliable Ports"), "COM4");
        PtyPort& streaming = autoConnect ? com4 : com3;
        EXPECT_EQ(HudTake(),
                  autoConnect ? std::vector<std::string>{"Connected on port COM4"} : std::vector<std::string>{});
        ASSERT_TRUE(streaming.Write(Packet(1, 0)));
        ASSERT_TRUE(streaming.WaitQueued(64));
        Run(1);
        EXPECT_EQ(Get(d, "Complete Packets"), "1");
        d->FBDelete();
    }
}
#endif

#if !defined(_WIN32)  // the serial ports of a folder (VERIMAST_COM_DIR) are the POSIX port list
TEST_F(Live, RefreshKeepsTheChosenPortAtItsNewPlace) {
    ports.Write("COM5", "");
    ports.Write("COM9", "");
    FBComponent* d = NewDevice();
    Set(d, "Auto Connect", "false");
    Set(d, "Avaliable Ports", "COM9");
    ports.Write("COM2", "");
    Trigger(d, "Refresh");
    EXPECT_EQ(Prop(d, "Avaliable Ports")->GetEnumStringList()->AsString(), "COM2~COM5~COM9");
    EXPECT_EQ(Get(d, "Avaliable Ports"), "COM9");
    EXPECT_EQ(Prop(d, "Avaliable Ports")->AsInt(), 2);
}
#endif

#if !defined(_WIN32)
TEST_F(Live, SilentSerialLineAsksAboutTheCableOnce) {
    PtyPort com3("com3");
    ASSERT_TRUE(com3.Ok());
    FBComponent* d = LiveSerialDevice();
    ASSERT_EQ(Get(d, "Live"), "true");
    HudTake();
    host::QueueMessageBoxAnswer("No");
    Run(60, 0.05);  // 3 s without a byte
    EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
    EXPECT_EQ(Get(d, "Active"), "false");
    EXPECT_EQ(HudTake(), std::vector<std::string>{"Is Data Cabel Connected? Do you want to try again ?"});
}
#endif

#if !defined(_WIN32)
TEST_F(Live, SerialLineThatHangsUpAsksAboutTheCable) {
    PtyPort com3("com3");
    ASSERT_TRUE(com3.Ok());
    FBComponent* d = LiveSerialDevice();
    ASSERT_EQ(Get(d, "Live"), "true");
    for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(com3.Write(Packet(n, 100 + n)));
    ASSERT_TRUE(com3.WaitQueued(3 * 64));
    Run(60, 0.05);  // 3 s of a line that delivered
    EXPECT_EQ(Get(d, "Active"), "true");
    HudTake();
    com3.HangUp();
    host::QueueMessageBoxAnswer("No");
    Run(5, 0.05);
    EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
    EXPECT_EQ(Get(d, "Active"), "false");
    EXPECT_EQ(HudTake(), std::vector<std::string>{"Is Data Cabel Connected? Do you want to try again ?"});
}
#endif

TEST_F(Live, LeavingTheSceneGoesOffline) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    Set(d, "Active", "true");
    ASSERT_EQ(Get(d, "Live"), "true");
    // Empties the trace, so a "[Close] Finish" found below belongs to the deletion.
    host::TakeNewTraceLines();
    d->FBDelete();
    bool closed = false;
    for (const std::string& line : host::TakeNewTraceLines())
        closed |= line.find("[Close] Finish") != std::string::npos;
    EXPECT_TRUE(closed);
}

TEST_F(Live, StoreHookEmptiesTheGroupsAndTheCameraReturns) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    Set(d, "Active", "true");
    host::RunIdle();
    ASSERT_EQ(d->ReferenceGetCount(0), 1);
    // Storing takes the camera out of the group, and the next idle tick puts it back, so code that
    // runs in between sees an empty group.
    host::RunFbxStoreHooks(kFBFbxPhaseAttributes);
    EXPECT_EQ(d->ReferenceGetCount(0), 0);
    host::RunIdle();
    EXPECT_EQ(d->ReferenceGetCount(0), 1);
}

TEST_F(Live, CommunicationAndPacketLogs) {
    int port = FreeUdpPort();
    FBConstraint* d = UdpDevice(port);
    // The folder and both switches are set before "Active", since the log files are opened, and
    // their names filled in, at activation.
    Set(d, "Storage Path", config.Path());
    Set(d, "Log Communicate Enable", "true");
    Set(d, "Log Packets Enable", "true");
    Set(d, "Active", "true");
    UdpSender tx(port);
    for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(tx.Send(Packet(n, 100 + n)));
    Settle();
    Run(2);
    std::string comm = Get(d, "Log Communicate Filename"), packets = Get(d, "Log Packets Filename");
    // Goes offline before the files are read, so the device is done writing to them.
    Set(d, "Active", "false");
    ASSERT_EQ(comm.rfind(config.Path() + "/logComm_", 0), 0u) << comm;
    ASSERT_EQ(packets.rfind(config.Path() + "/logPackets_", 0), 0u) << packets;
    std::ifstream commFile(comm);
    std::stringstream commText;
    commText << commFile.rdbuf();
    EXPECT_NE(commText.str().find("[Open] Success"), std::string::npos);
    NVerimast::SCgiTake take;
    std::string error;
    ASSERT_TRUE(NVerimast::ReadCgiTake(packets.c_str(), take, error)) << error;
    EXPECT_EQ(take.form, NVerimast::ECgiForm::kText);
    ASSERT_EQ(take.records.size(), 3u);
    // The third record was sent with frame word 100 + 3 = 103, which shows that the records keep
    // their order and their wire content.
    EXPECT_EQ(NVerimast::LoadWireWord(take.records[2].data() + NVerimast::kWireFrame), 103u);
}

TEST_F(Live, CameraSettingsAreEnforcedAtActivation) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    Set(d, "Active", "true");
    // The first activation is there to create the camera. The changes below are then made while
    // the device is off, and the second activation has to undo them.
    Set(d, "Active", "false");
    auto* camera = static_cast<FBCamera*>(Find("Verimast:Camera"));
    ASSERT_NE(camera, nullptr);
    FBModelNull* target = new FBModelNull("Target");
    camera->RotationOrder = kFBEulerXYZ;
    camera->Interest.Add(target);
    HudTake();
    Set(d, "Active", "true");
    EXPECT_EQ(camera->RotationOrder.GetData(), kFBEulerZXY);
    EXPECT_EQ(Get(camera, "PreRotation"), "0 -90 0");
    EXPECT_EQ(camera->Interest.GetCount(), 0);
    std::vector<std::string> hud = HudTake();
    // Counted within the list because connecting also reports to the HUD.
    EXPECT_EQ(std::count(hud.begin(), hud.end(), "Camera Rotation Order Has Been Modified"), 1);
    EXPECT_EQ(std::count(hud.begin(), hud.end(), "Camera Interest point disconnected"), 1);
}

TEST_F(Live, NewCameraAsksBeforeReplacingTheBoundOne) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    // Works on a device that is not active, and this first camera is bound without a message box.
    Trigger(d, "New Camera");  // nothing bound: no question
    EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
    FBComponent* first = Find("Verimast:Camera");
    ASSERT_NE(first, nullptr);
    host::QueueMessageBoxAnswer("Cancel");
    Trigger(d, "New Camera");
    EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
    EXPECT_EQ(FBSystem::TheOne().Scene->Cameras.GetCount(), 1);
    host::QueueMessageBoxAnswer("Yes");
    Trigger(d, "New Camera");
    // "Yes" adds a camera and moves the binding to it; the earlier one stays in the scene, so the
    // count rises to 2.
    EXPECT_EQ(FBSystem::TheOne().Scene->Cameras.GetCount(), 2);
    EXPECT_NE(static_cast<FBPropertyListObject*>(Prop(d, "Camera"))->GetAt(0), first);
}

namespace {

std::string Slurp(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error. The checks that a text is
    // present then fail, but those that it is absent would pass.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Two devices, each logging its own link to its own file.
TEST_F(Live, EachDeviceLogsItsOwnLink) {
    const int portA = FreeUdpPort(), portB = FreeUdpPort();
    FBConstraint* a = UdpDevice(portA);
    FBConstraint* b = static_cast<FBConstraint*>(NewDevice("devB"));
    Set(b, "Auto Connect", "false");
    Set(b, "Use UDP Communication", "true");
    Set(b, "Network Port", std::to_string(portB));
    host::RunIdle();
    for (FBConstraint* d : {a, b}) {
        Set(d, "Storage Path", config.Path());
        Set(d, "Log Communicate Enable", "true");
    }
    Set(a, "Active", "true");
    std::string fileA = Get(a, "Log Communicate Filename");
    // Same second, same name: B would append to A's file. B logs into its own folder.
    TempFolder other;
    Set(b, "Storage Path", other.Path());
    Set(b, "Active", "true");
    std::string fileB = Get(b, "Log Communicate Filename");
    ASSERT_NE(fileA, fileB);
    Set(a, "Active", "false");  // must leave B's log open
    Bytes bad = Packet(1, 100);
    // Damaged so that B's reader has something to log; A is offline by now and must not receive
    // the line.
    bad[20] ^= 0xFF;
    UdpSender tx(portB);
    ASSERT_TRUE(tx.Send(bad));
    Settle();
    Run(2);
    // Switched off before its file is read, as A was.
    Set(b, "Active", "false");
    const std::string textA = Slurp(fileA), textB = Slurp(fileB);
    const std::string boundA = "UDP Socket binded to a server port " + std::to_string(portA);
    const std::string boundB = "UDP Socket binded to a server port " + std::to_string(portB);
    EXPECT_NE(textA.find(boundA), std::string::npos) << textA;
    EXPECT_EQ(textA.find(boundB), std::string::npos) << textA;
    EXPECT_NE(textB.find(boundB), std::string::npos) << textB;
    EXPECT_EQ(textB.find(boundA), std::string::npos) << textB;
    EXPECT_NE(textB.find("[Stream process] checksum error"), std::string::npos) << textB;
    EXPECT_EQ(textA.find("[Stream process] checksum error"), std::string::npos) << textA;
}

TEST_F(Live, LogFileThatCannotOpenClearsItsNameAndSaysWhy) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    Set(d, "Storage Path", config.Path());
    Set(d, "Log Communicate Enable", "true");
    Set(d, "Log Packets Enable", "true");
    Set(d, "Active", "true");
    Set(d, "Active", "false");
    // Both names have to be filled first, or finding them empty later would prove nothing.
    ASSERT_FALSE(Get(d, "Log Communicate Filename").empty());
    ASSERT_FALSE(Get(d, "Log Packets Filename").empty());
    Set(d, "Storage Path", config.File("no/such/folder"));
    host::TakeNewTraceLines();
    Set(d, "Active", "true");
    EXPECT_EQ(Get(d, "Log Communicate Filename"), "");
    EXPECT_EQ(Get(d, "Log Packets Filename"), "");
    size_t why = 0;
    // Adds one for a line that holds both the message and the system's reason for a missing
    // folder.
    for (const std::string& line : host::TakeNewTraceLines())
        why += line.find("cannot open log file") != std::string::npos &&
               line.find(std::strerror(ENOENT)) != std::string::npos;
    // One line for each of the two logs.
    EXPECT_EQ(why, 2u);
}

TEST_F(Live, NetworkPortStaysAmongThePortsUdpHas) {
    FBConstraint* d = UdpDevice(FreeUdpPort());
    // A value outside 1 to 65535 is moved to the nearer end, not refused: 70000 becomes 65535 and
    // -5 becomes 1.
    struct Case {
        const char* set;
        const char* shown;
    } cases[] = {
        {"70000", "65535"}, {"65536", "65535"}, {"0", "1"}, {"-5", "1"}, {"15246", "15246"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Set(d, "Network Port", c.set);
        EXPECT_EQ(Get(d, "Network Port"), c.shown);
    }
}

// A settings file holding a port UDP does not have reads within the range too.
TEST_F(Live, StoredPortOutsideUdpIsBroughtIntoRange) {
    // Written before the device is made, since the file is read at creation. A whole number out of
    // range is limited, unlike one that does not parse, which leaves the default.
    WriteConfig("[Network]\nPort = 70000\n");
    FBComponent* d = NewDevice();
    EXPECT_EQ(Get(d, "Network Port"), "65535");
}
