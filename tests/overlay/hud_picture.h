// What the HUD tests run and look at: orhost with the plug-in on a script,
// the crane simulator sending on loopback UDP, and the viewer's PNG frames.
#pragma once

#include <orhost/png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crane_sender.h"
#include "free_port.h"
#include "run_orhost.h"
#include "test_platform.h"

namespace hudtest {

// A UDP socket bound on every address, keeping its port taken while it lives.
class UdpHold {
public:
    explicit UdpHold(int port = 0) {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        m_open = m_fd != NVerimast::SocketHandle(-1);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        NVerimast::SockLen len = sizeof a;
        if (!m_open || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~UdpHold() { Release(); }
    void Release() {
        if (m_open) NVerimast::CloseSocket(m_fd);
        m_open = false;
    }
    int Port() const { return m_port; }

private:
    SocketLibrary m_library;
    NVerimast::SocketHandle m_fd;
    bool m_open = false;
    int m_port = 0;
};

// orhost (or a copy of it elsewhere, whose folder then lacks the fonts) on a
// script, with the plug-in; the configuration in the folder unless given.
inline OrhostRun RunOrhost(const std::string& folder, const std::string& script,
                           const std::string& program = ORHOST_PATH, const std::string& config = "") {
    return ::RunOrhost(OrhostCall(program, PLUGIN_DIR, config.empty() ? folder + kPathSeparator + "config" : config,
                                  folder + kPathSeparator + "hud.orhost"),
                       script);
}

struct Rgb {
    int r, g, b;
};

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    bool Empty() const { return right < 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    void Add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

enum class Hue { Red, Green, Yellow, Blue, White, Message };

inline bool IsHue(Rgb c, Hue h) {
    switch (h) {
        case Hue::Red: return c.r > 200 && c.g < 70 && c.b < 70;
        case Hue::Green: return c.g > 200 && c.r < 70 && c.b < 70;
        case Hue::Yellow: return c.r > 200 && c.g > 200 && c.b < 70;
        case Hue::Blue: return c.b > 200 && c.r < 70 && c.g < 70;
        case Hue::White: return c.r > 240 && c.g > 240 && c.b > 240;
        // The message text's pink over the dark panel: red and blue above green.
        case Hue::Message: return c.r > 120 && c.b > 120 && c.r - c.g > 12 && c.b - c.g > 12;
    }
    return false;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;

    explicit Picture(const std::string& path) {
        if (!orhost::ReadPngRgb(path, width, height, rgb, error)) width = height = 0;
    }
    Rgb At(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Where pixels of a hue lie inside [x0, x1) × [y0, y1).
    Box Find(Hue h, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        Box b;
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        for (int y = std::max(0, y0); y < std::min(y1, height); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, width); ++x)
                if (IsHue(At(x, y), h)) b.Add(x, y);
        return b;
    }
    int Count(Hue h, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        int n = 0;
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        for (int y = std::max(0, y0); y < std::min(y1, height); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, width); ++x) n += IsHue(At(x, y), h);
        return n;
    }
};

// The panel: 545 px wide, centred, from 5 px below the top.
constexpr int kPanelWidth = 545, kPanelTop = 5, kPanelHeight = 126;
inline int PanelLeft(int paneWidth) { return int(paneWidth * 0.5 - kPanelWidth * 0.5); }

// A device on loopback UDP; "Show HUD" is on by default.
inline std::string DeviceScript(const std::string& name, int port, bool active) {
    return "create \"Browsing/Templates/Devices\" \"Verimast Device\" " + name + "\n" + "set " + name +
           " \"Auto Connect\" false\nidle\nset " + name + " \"Use UDP Communication\" true\nset " + name +
           " \"Network Port\" " + std::to_string(port) + "\n" + (active ? "set " + name + " \"Active\" true\n" : "") +
           "idle\n";
}

}  // namespace hudtest
