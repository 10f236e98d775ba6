// Reading the float values of a CGI text line, at the position after the
// white space and any '+' sign. Both return false, leaving `p`, when no
// number starts there; otherwise `p` moves past the number.
#pragma once

namespace NVerimast {

// The usual take value, [-]digits[.digits] with at most 19 digits, in one pass
// and exactly as ScanAnyFloat rounds it: the digits make an integer that a
// double holds exactly, one division by an exact power of ten rounds once,
// and the rounding to float agrees with a single rounding unless the double
// lies exactly halfway between two floats. False for anything else
// (exponents, hexadecimal, inf and nan, longer digit strings, such ties),
// which is left to ScanAnyFloat.
bool ScanPlainFloat(const char*& p, const char* end, float& value);

// Every form "%f" takes: from_chars, exact, and for what it does not take as
// scanf does (hexadecimal, out of range) strtof on a bounded copy, since the
// line is not NUL-terminated.
bool ScanAnyFloat(const char*& p, const char* end, float& value);

}  // namespace NVerimast
