/*
 * Runs the serial reader against a pseudo-terminal that stands in for a COM port. Port names are
 * looked up in the folder that VERIMAST_COM_DIR points to, so tests choose the list by adding
 * links or files there. For stream checks a test opens the reader, writes on the far side, waits
 * until the bytes are queued, then calls ProcessStream and looks at counters, cached packets and
 * the log. A LogCapture is made just before the step whose lines are to be compared.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include <cerrno>
#include <cstring>

#include "hardware_impl.h"
#include "serial_support.h"
#include "log_capture.h"
#include "loopback.h"
#include "pty_port.h"
#include "reading_serial.h"

using namespace NVerimast;

namespace {

class Serial : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without a
    // working pseudo-terminal.
    void SetUp() override { ASSERT_TRUE(pty.Ok()); }
    PtyPort pty;
};

}  // namespace

TEST(SerialNames, OnlyComAndDigitsCount) {
    struct Case {
        const char* name;
        bool ok;
        int port;
    } cases[] = {
        {"COM3", true, 3},   {"COM10", true, 10}, {"com7", true, 7},  {"Com12", true, 12},          {"COM", false, 0},
        {"COMX1", false, 0}, {"COM1A", false, 0}, {"LPT1", false, 0}, {"COM99999999999", false, 0}, {"XCOM1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a parser returning true without writing the number is caught. For
        // refused names the value is not checked. COM99999999999 is refused because its number
        // does not fit an int.
        int port = -1;
        EXPECT_EQ(ParseComName(c.name, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST_F(Serial, EnumerationListsMatchingEntriesByNumber) {
    PtyPort folder(nullptr);
    // Six names go in out of order and two come out. COM3 before COM10 shows the sort is by
    // number: sorted as text, COM10 would come first.
    for (const char* name : {"COM10", "COM", "COMX1", "COM1A", "LPT1", "COM3"}) folder.Touch(name);
    std::vector<SPortEntry> ports;
    EXPECT_TRUE(EnumeratePorts(ports));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "COM3");
    EXPECT_EQ(ports[0].port, 3);
    EXPECT_EQ(ports[1].name, "COM10");
    EXPECT_EQ(ports[1].port, 10);
}

TEST_F(Serial, NoFolderOrEmptyFolderIsAnEmptyList) {
    PtyPort empty(nullptr);
    // The list starts with an entry, so the call must clear it even when it finds nothing and
    // returns false.
    std::vector<SPortEntry> ports = {{"COM1", 1}};
    EXPECT_FALSE(EnumeratePorts(ports));
    EXPECT_TRUE(ports.empty());
    setenv("VERIMAST_COM_DIR", "/nonexistent/verimast", 1);
    EXPECT_FALSE(EnumeratePorts(ports));
}

TEST_F(Serial, MissingPortLogsTheSystemCode) {
    LogCapture log;
    CReadingSerial serial;
    EXPECT_FALSE(serial.Open(SerialOptions(7)));
    EXPECT_FALSE(serial.IsOpen());
    // Port 7 has no entry in the folder, and the one line logged carries ENOENT.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Last Error - " + std::to_string(ENOENT)});
    EXPECT_EQ(LogCapture::Lines()[0].second, kLogError);
}

TEST_F(Serial, DanglingLinkLogsTheOpenError) {
    PtyPort folder(nullptr);
    folder.Link("com4");
    // com5 is present in the folder but its target is not, so the name is found and the failure
    // comes from opening it. com4 leads to the real line and must not be picked instead.
    symlink("/nonexistent/tty", (std::string(std::getenv("VERIMAST_COM_DIR")) + "/com5").c_str());
    LogCapture log;
    CReadingSerial serial;
    EXPECT_FALSE(serial.Open(SerialOptions(5)));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Last Error - " + std::to_string(ENOENT)});
}

TEST_F(Serial, LineIsRaw115200WhateverTheOptionsSay) {
    CReadingSerial serial;
    // Asks for 9600, while the checks below expect 115200 in both directions: the baud option does
    // not reach the line.
    ASSERT_TRUE(serial.Open(SerialOptions(3, 9600)));
    termios t;
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B115200));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    // CSIZE is a mask of several bits, so the masked value is compared whole with CS8.
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // With these flags set the terminal layer would swap CR and LF, swallow XON and XOFF or cut
    // off the eighth bit of the data.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // ICANON would hold bytes back until a line end, and ISIG would turn some of them into
    // signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
}

TEST_F(Serial, QueuedBytesAreReadOneAtATime) {
    CountingSerial serial;
    ASSERT_TRUE(serial.Open(SerialOptions(3)));
    ASSERT_TRUE(pty.Write(Bytes(10, 0x00)));
    // Bytes written on the far side take a moment to arrive. Reading before all ten are queued
    // would make the read count depend on timing.
    ASSERT_TRUE(pty.WaitQueued(10));
    EXPECT_EQ(serial.GetReadCount(), 10);
    serial.ProcessStream();
    // Ten reads for ten bytes: each call took one byte, and no extra call was made to find the
    // queue empty.
    EXPECT_EQ(serial.reads, 10);
    EXPECT_EQ(serial.GetReceptionStatus().totalCharsRead, 10u);
}

TEST_F(Serial, ControlBytesPassUntouched) {
    CReadingSerial serial;
    ASSERT_TRUE(serial.Open(SerialOptions(3)));
    // CR, XON, XOFF, DEL, ^C, ^Z, LF and NUL in the payload: any translation breaks the checksum.
    VerimastWire::WireFields f;
    // From the top byte down this is DEL, XOFF, XON and CR; the frame word below it is NUL, ^Z, LF
    // and ^C.
    f.packetNumber = 0x7F13110Du;
    f.frameWord = 0x001A0A03u;
    f.status = 0x0D0D0000u;
    Bytes p(64);
    VerimastWire::EncodeWirePacket(f, p.data());
    ASSERT_TRUE(pty.Write(p));
    ASSERT_TRUE(pty.WaitQueued(64));
    EXPECT_TRUE(serial.ProcessStream());
    ASSERT_EQ(serial.GetWaitingCount(), 1u);
    // The first four of the 64 bytes are left out and the other 60 must match exactly.
    EXPECT_EQ(0, std::memcmp(serial.GetCachedPacket(0) + 4, p.data() + 4, 60));
}

TEST_F(Serial, CloseAndReopenConfiguresAgain) {
    CReadingSerial serial;
    ASSERT_TRUE(serial.Open(SerialOptions(3)));
    EXPECT_TRUE(serial.Open(SerialOptions(3)));  // same handle, configured again
    serial.Close();
    EXPECT_FALSE(serial.IsOpen());
    // A closed port reports no queued bytes rather than an error.
    EXPECT_EQ(serial.GetReadCount(), 0);
    EXPECT_TRUE(serial.Open(SerialOptions(3)));
}

// One name, one port: what the list shows opens, and a port named twice is listed once.
TEST(SerialFolder, EachPortIsListedOnceAndOpensAsListed) {
    struct Case {
        const char* name;
        std::vector<std::string> toLine;    // links to the pseudo-terminal
        std::vector<std::string> dangling;  // links to nothing
        std::vector<int> listed;
        int open;  // this port must open
        // Counts notes per port, not per extra name: three names for port 5 still give one note.
        size_t duplicateNotes;
    } cases[] = {
        {"leading zero", {"com03"}, {}, {3}, 3, 0},
        {"two spellings", {"COM5", "com5"}, {}, {5}, 5, 1},
        {"plain spelling wins", {"COM5"}, {"com5", "Com05"}, {5}, 5, 1},
        {"first in byte order wins without a plain one", {"Com7"}, {"com7"}, {7}, 7, 1},
        {"distinct ports", {"com2", "COM10"}, {"com1"}, {1, 2, 10}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPort pty(nullptr);
        ASSERT_TRUE(pty.Ok());
        for (const std::string& n : c.toLine) pty.Link(n);
        for (const std::string& n : c.dangling)
            ASSERT_EQ(symlink("/nonexistent/tty", (pty.Folder() + "/" + n).c_str()), 0);
        LogCapture log;
        std::vector<SPortEntry> ports;
        // Dangling links are listed too, as com1 is in the last case: listing does not try to open
        // the port.
        EXPECT_TRUE(EnumeratePorts(ports));
        std::vector<int> listed;
        for (const SPortEntry& e : ports) {
            listed.push_back(e.port);
            // The listed name is built from the number, whatever the spelling in the folder: com03
            // is listed as COM3.
            EXPECT_EQ(e.name, "COM" + std::to_string(e.port));
        }
        EXPECT_EQ(listed, c.listed);
        size_t notes = 0;
        for (const std::string& t : log.Texts()) notes += t.find(" is named ") != std::string::npos;
        EXPECT_EQ(notes, c.duplicateNotes);
        CReadingSerial serial;
        // In the cases with a dangling duplicate, this succeeds only if the right spelling was
        // chosen. COM5 beats com5 and Com05; without a plain COM7, Com7 beats com7 because 'C'
        // sorts before 'c'.
        EXPECT_TRUE(serial.Open(SerialOptions(c.open)));
    }
}

TEST(SerialFolder, DuplicateNoteNamesTheOneUsed) {
    PtyPort pty(nullptr);
    pty.Link("com5");
    pty.Link("COM5");
    LogCapture log;
    std::vector<SPortEntry> ports;
    EnumeratePorts(ports);
    // com5 was linked first, yet COM5 is named first and used: the order of creation does not
    // matter.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Init] COM5 is named 2 times (COM5, com5); COM5 is used"});
    EXPECT_EQ(LogCapture::Lines()[0].second, kLogWarning);
}

TEST_F(Serial, HangUpClosesTheLineOnce) {
    CReadingSerial serial;
    ASSERT_TRUE(serial.Open(SerialOptions(3)));
    pty.HangUp();
    // Made after Open and the hang-up, so it holds only what the reader logs on noticing the loss.
    LogCapture log;
    EXPECT_FALSE(serial.ProcessStream());
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_TRUE(serial.LineLost());
    EXPECT_EQ(serial.GetLastTransportError(), EIO);
    // The second call finds the port already closed and must not log the loss again.
    serial.ProcessStream();
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"[Stream process] serial line lost - " + std::to_string(EIO) + ", port closed"});
    EXPECT_EQ(LogCapture::Lines()[0].second, kLogError);
}
