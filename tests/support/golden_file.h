// Output compared with the bytes kept beside a test. With VERIMAST_UPDATE_GOLDEN
// set, the running code's output is kept as the new bytes (review the diff).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// text with every `what` replaced by `with`: a run's own folder made stable.
inline std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); !what.empty() && at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The kept bytes of `path`, or with VERIMAST_UPDATE_GOLDEN set, `got` kept as them.
inline std::string Golden(const std::string& path, const std::string& got) {
    if (std::getenv("VERIMAST_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
    return FileText(path);
}
