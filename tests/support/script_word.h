// A word of an orhost script as the tests write one: in double quotes with
// \ and " escaped, so a path stays one word whatever folder it is in (a
// temporary folder's path may hold spaces).
#pragma once

#include <string>

inline std::string ScriptWord(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}
