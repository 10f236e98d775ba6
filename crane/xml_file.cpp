#include "xml_file.h"

#include <cstdio>
#include <vector>

#include <tinyxml.h>

namespace {

// More than any step the parser takes past a NUL: a character is at most four bytes.
constexpr size_t kZeroPadding = 16;

}  // namespace

bool LoadXmlFile(TiXmlDocument& doc, const std::string& path) {
    doc.Clear();
    doc.ClearError();
    doc.SetValue(path.c_str());
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::vector<char> text;
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) text.insert(text.end(), piece, piece + n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (text.empty()) {
        doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // CR LF and a lone CR become LF, up to the first NUL, in place.
    text.resize(text.size() + kZeroPadding, '\0');
    const char* p = text.data();
    char* q = text.data();
    while (*p) {
        if (*p == '\r') {
            *q++ = '\n';
            if (*++p == '\n') ++p;
        } else {
            *q++ = *p++;
        }
    }
    *q = '\0';
    doc.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
    return !doc.Error();
}
