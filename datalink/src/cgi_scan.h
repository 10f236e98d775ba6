// Reading the numbers of a CGI text line, at the position after the white
// space and any '+' sign.
#pragma once

namespace NVerimast {

// Every form "%f" takes: from_chars, exact, and for what it does not take as
// scanf does (hexadecimal, out of range) strtof on a bounded copy, since the
// line is not NUL-terminated. False, leaving `p`, when no number starts
// there; otherwise `p` moves past the number.
bool ScanAnyFloat(const char*& p, const char* end, float& value);

}  // namespace NVerimast
