// Showing a folder: the desktop's opener started for real (a stand-in xdg-open on PATH) and never left as a zombie.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "open_folder.h"
#include "reveal.h"
#include "temp_folder.h"

namespace {

// A PATH holding only a stand-in opener that appends its arguments to a file,
// and the desktop session variables as a case asks.
class Desktop : public ::testing::Test {
protected:
    // Saves the variables before changing them. PATH is replaced, not extended, so the machine's
    // own xdg-open cannot be found, and DISPLAY alone marks the session.
    void SetUp() override {
        for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string because setenv may invalidate the pointer from
            // getenv. The flag tells an unset variable from an empty one.
            m_saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("PATH", m_folder.Path().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override {
        // A variable that was unset is removed again rather than set to empty, since the two are
        // not the same to programs that read it.
        for (const auto& s : m_saved) s.present ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
    }

    void WriteOpener(const std::string& script) {
        m_folder.Write("xdg-open", script);
        // A file written through a stream is not executable, and without this the opener could not
        // be started.
        chmod(m_folder.File("xdg-open").c_str(), 0755);
    }
    void WriteRecordingOpener() {
        // Each argument is written in its own brackets and each start ends with a line break. A
        // path split in two would show as "[a][b]" on one line, and two starts give two lines.
        WriteOpener("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + Opened() + "'\necho >> '" +
                    Opened() + "'\n");
    }
    std::string Opened() const { return m_folder.File("opened.txt"); }

    // The lines the opener wrote, once there are `count` of them (or after a few seconds).
    std::vector<std::string> OpenedLines(size_t count) const {
        std::vector<std::string> lines;
        // The opener runs on its own after the call returns, so its file is read again every 10 ms
        // for up to about 5 s. Lines are cleared each round because reading starts from the top.
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            std::ifstream in(Opened());
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    static bool NoChildLeft() {
        int status = 0;
        // With WNOHANG, waitpid gives 0 for a child still running and its process number for one
        // waiting to be reaped. Only ECHILD means that there is no child at all.
        return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }

    TempFolder m_folder;

private:
    struct Saved {
        const char* name;
        std::string value;
        bool present;
    };
    std::vector<Saved> m_saved;
};

TEST_F(Desktop, OpensEachFolderAsOneArgumentAndLeavesNoChildToReap) {
    WriteRecordingOpener();
    // The second name holds a space, a semicolon, substitutions and a wildcard. If the path went
    // through a shell it would be split or expanded; it must arrive as one unchanged argument.
    const std::string folders[] = {"/data/takes", "/data/day 1; $(touch gone) `x` *", "/data/takes\\day 2"};
    for (const std::string& f : folders) EXPECT_TRUE(OpenFolderOnDesktop(f)) << f;
    // Checked right after the calls, when an opener may still be running: even then it must not be
    // a child of this process.
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(OpenedLines(3), (std::vector<std::string>{"[/data/takes]", "[/data/day 1; $(touch gone) `x` *]",
                                                        "[/data/takes\\day 2]"}));
    struct stat st;
    EXPECT_NE(stat(m_folder.File("gone").c_str(), &st), 0);
}

TEST_F(Desktop, AWaylandSessionIsADesktopToo) {
    WriteRecordingOpener();
    // DISPLAY is removed so that only the Wayland variable can mark the session.
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(OpenFolderOnDesktop("/data"));
    EXPECT_EQ(OpenedLines(1), std::vector<std::string>{"[/data]"});
}

TEST_F(Desktop, WithoutASessionOrAStartableOpenerNothingRuns) {
    const struct {
        const char* title;
        const char* display;  // nullptr: unset
        const char* opener;   // nullptr: none on PATH
    } cases[] = {
        {"no session", nullptr, "recording"},
        {"an empty DISPLAY", "", "recording"},
        {"no opener on PATH", ":99", nullptr},
        {"an opener that cannot be executed", ":99", "#!/nonexistent/interpreter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Clears the opener left by the case before; in the first case there is none and the call
        // has no effect.
        std::remove(m_folder.File("xdg-open").c_str());
        if (c.opener && std::string(c.opener) == "recording")
            WriteRecordingOpener();
        else if (c.opener)
            WriteOpener(c.opener);
        // An empty DISPLAY is really set to empty here, and it must count as no session.
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        // In the last case the script is on PATH and executable, but its interpreter does not
        // exist. That failure appears only on starting it, and must still come back as false.
        EXPECT_FALSE(OpenFolderOnDesktop("/data"));
        EXPECT_TRUE(NoChildLeft());
    }
    // Gives an opener started by mistake time to write its file before the test checks that none
    // exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream opened(Opened());
    EXPECT_FALSE(opened.good());
}

}  // namespace
