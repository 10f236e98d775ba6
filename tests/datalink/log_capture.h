// Installs a capturing log callback for one test and restores the previous one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "log.h"
#include "verimast/datalink.h"

// Collects log lines in one static list, because the callback is a plain function pointer with no
// context to carry an object. Constructing a second capture therefore also empties what the first
// one collected. Captures must end in reverse order for the right callback to return.
class LogCapture {
public:
    LogCapture() : m_previous(NVerimast::g_logCallback.load()) {
        Lines().clear();
        NVerimast::SetLogCallback(&LogCapture::Capture);
    }
    ~LogCapture() { NVerimast::SetLogCallback(m_previous); }

    static std::vector<std::pair<std::string, int>>& Lines() {
        static std::vector<std::pair<std::string, int>> lines;
        return lines;
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (auto& l : Lines()) n += l.first == text;
        return n;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (auto& l : Lines()) t.push_back(l.first);
        return t;
    }

private:
    static void Capture(const char* text, int level) { Lines().emplace_back(text, level); }
    NVerimast::LogCallback m_previous;
};
