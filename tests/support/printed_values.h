// The values a host script printed: every "NAME = VALUE" line of its output
// (what `get` and `current` write), the later line winning for a name.
#pragma once

#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, std::string> PrintedValues(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find(" = ");
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return values;
}
