// Reading an XML file into a TinyXML document, as TiXmlDocument::LoadFile
// does (same errors, line ends made "\n", reading stopping at a NUL byte),
// but from a buffer with zero bytes past the text's end: TinyXML steps over
// a multi-byte character's whole length, so a damaged file ending in a lead
// byte makes its own loader read past its buffer. TinyXML parses and frees
// elements by recursion, one level of the machine's stack per level of
// nesting, so a document nested deeper than kMaxXmlDepth is refused before
// it is parsed, as is one with an element of more than kMaxXmlAttributes
// attributes; only regular files of at most kMaxXmlBytes are read.
#pragma once

#include <string>

class TiXmlDocument;

// Deeper than any presets or offsets file is (theirs are four levels deep),
// far shallower than the stack TinyXML would need.
constexpr int kMaxXmlDepth = 32;
// TinyXML looks each new attribute up among the element's others, so an
// element of n attributes costs n² (80 000 take seconds); presets and offsets
// elements have a handful.
constexpr int kMaxXmlAttributes = 64;
// Presets and offsets files are a few kilobytes.
constexpr unsigned long long kMaxXmlBytes = 16ull << 20;

// True when the file was read and parsed; otherwise doc.Error() and
// doc.ErrorDesc() say why, as LoadFile would, and `why` (when given) says it
// for a person: what is wrong, where, and in which file.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& path, std::string* why = nullptr);

// The line (1-based) where an element opens deeper than `limit`, or 0 when
// none does. `text` ends at its first NUL.
int LineNestedDeeperThan(const char* text, int limit);
