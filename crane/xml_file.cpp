#include "xml_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "verimast/file_names.h"

namespace {

// More than any step the parser takes past a NUL: a character is at most four bytes.
constexpr size_t kZeroPadding = 16;

// Past `end` (a NUL-free terminator text) after p, or at the NUL that ends the text.
const char* SkipPast(const char* p, const char* end) {
    const char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : p + std::strlen(p);
}

bool HoldsOnlySpace(const std::vector<char>& text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

std::string Describe(const TiXmlDocument& doc, const std::string& path, const std::vector<char>& text, int openError) {
    if (doc.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE)
        return std::string(doc.ErrorDesc()) + " (" + (openError ? std::strerror(openError) : "cannot be read") + ": " +
               path + ")";
    // TinyXML calls a file of anything but elements empty.
    if (doc.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY && !HoldsOnlySpace(text))
        return "no XML element in the file (" + path + ")";
    if (doc.ErrorRow() > 0)
        return std::string(doc.ErrorDesc()) + " (line " + std::to_string(doc.ErrorRow()) + ", column " +
               std::to_string(doc.ErrorCol()) + " of " + path + ")";
    return std::string(doc.ErrorDesc()) + " (" + path + ")";
}

}  // namespace

namespace {

struct XmlShape {
    int deepLine = 0;  // where an element opens deeper than the limit
    int wideLine = 0;  // where an element carries more attributes than the limit
};

// Counts as TinyXML nests: every "<name" opens a level unless it ends in
// "/>", every "</" closes one; comments, CDATA, declarations and quoted
// attribute values hold no elements. A close without an open only happens in
// a document TinyXML refuses anyway, so the count never goes below zero. An
// element's attributes are the "=" outside its quoted values.
XmlShape ShapeOf(const char* p, int depthLimit, int attributeLimit) {
    XmlShape shape;
    int depth = 0, line = 1;
    auto advance = [&](const char* to) {
        for (; p < to; ++p) line += *p == '\n';
    };
    while (*p) {
        if (*p != '<') {
            line += *p++ == '\n';
        } else if (std::strncmp(p, "<!--", 4) == 0) {
            advance(SkipPast(p + 4, "-->"));
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            advance(SkipPast(p + 9, "]]>"));
        } else if (p[1] == '?' || p[1] == '!') {
            advance(SkipPast(p + 2, ">"));
        } else if (p[1] == '/') {
            if (depth > 0) --depth;
            advance(SkipPast(p + 2, ">"));
        } else {
            const int at = line;
            char quote = 0, last = 0;
            int attributes = 0;
            for (++p; *p && (quote || *p != '>'); ++p) {
                line += *p == '\n';
                if (quote) {
                    if (*p == quote) quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p != ' ' && *p != '\t' && *p != '\n') {
                    last = *p;
                    attributes += *p == '=';
                }
            }
            if (*p) ++p;
            if (attributes > attributeLimit && !shape.wideLine) shape.wideLine = at;
            if (last != '/' && ++depth > depthLimit && !shape.deepLine) {
                shape.deepLine = at;
                return shape;
            }
        }
    }
    return shape;
}

}  // namespace

int LineNestedDeeperThan(const char* p, int limit) { return ShapeOf(p, limit, kMaxXmlAttributes).deepLine; }

bool LoadXmlFile(TiXmlDocument& doc, const std::string& path, std::string* why) {
    doc.Clear();
    doc.ClearError();
    doc.SetValue(path.c_str());
    std::vector<char> text;
    auto fail = [&](int openError) {
        if (why) *why = Describe(doc, path, text, openError);
        return false;
    };
    auto refuse = [&](const std::string& what) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        if (why) *why = what + " (" + path + "), not read";
        return false;
    };
    // A pipe would hold the reader until someone writes, a device such as
    // /dev/zero never ends: only regular files, and none larger than any
    // document this reads could be.
    uint64_t fileSize = 0;
    const NVerimast::EPathKind kind = NVerimast::KindOf(path, &fileSize);
    if (kind == NVerimast::EPathKind::kFolder || kind == NVerimast::EPathKind::kOther)
        return refuse("not a regular file");
    if (kind == NVerimast::EPathKind::kRegular && fileSize > kMaxXmlBytes)
        return refuse("a file of " + std::to_string(fileSize) + " bytes, more than the " +
                      std::to_string(kMaxXmlBytes) + " an XML file here may hold");
    FILE* file = NVerimast::OpenFile(path, "rb");
    if (!file) {
        const int cause = errno;
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return fail(cause);
    }
    char piece[4096];
    for (size_t n; text.size() <= kMaxXmlBytes && (n = std::fread(piece, 1, sizeof piece, file)) > 0;)
        text.insert(text.end(), piece, piece + n);
    if (text.size() > kMaxXmlBytes) {
        std::fclose(file);
        return refuse("a file of more than " + std::to_string(kMaxXmlBytes) + " bytes");
    }
    const bool failed = std::ferror(file) != 0;
    const int cause = errno;
    std::fclose(file);
    if (failed) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return fail(cause);
    }
    if (text.empty()) {
        doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return fail(0);
    }
    // CR LF and a lone CR become LF, up to the first NUL, in place.
    const size_t size = text.size();
    text.resize(size + kZeroPadding, '\0');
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
    const XmlShape shape = ShapeOf(text.data(), kMaxXmlDepth, kMaxXmlAttributes);
    if (shape.deepLine || shape.wideLine) {
        doc.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        if (why)
            *why = (shape.deepLine ? "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels (line " +
                                         std::to_string(shape.deepLine)
                                   : "an element of more than " + std::to_string(kMaxXmlAttributes) +
                                         " attributes (line " + std::to_string(shape.wideLine)) +
                   " of " + path + "), not read";
        return false;
    }
    doc.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error()) {
        text.resize(size);
        return fail(0);
    }
    return true;
}
