// Reading an XML file into a TinyXML document, as TiXmlDocument::LoadFile
// does (same errors, line ends made "\n", reading stopping at a NUL byte),
// but from a buffer with zero bytes past the text's end: TinyXML steps over
// a multi-byte character's whole length, so a damaged file ending in a lead
// byte makes its own loader read past its buffer.
#pragma once

#include <string>

class TiXmlDocument;

// True when the file was read and parsed; otherwise doc.Error() and
// doc.ErrorDesc() say why, as LoadFile would.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& path);
