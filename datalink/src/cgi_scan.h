// Reading the float values of a CGI text line, at the position after the
// white space and any '+' sign. Both return false, leaving `p`, when no
// number starts there; otherwise `p` moves past the number.
#pragma once

namespace NVerimast {

// The usual take value, [-]digits[.digits] with at most 19 digits, in one pass
// and exactly as ScanAnyFloat rounds it: the digits make an integer that a
// double holds exactly, and its product with the nearest double to the power
// of ten lies within a few units in the last place of the exact value, far
// finer than a float's; so rounding it to float gives the correctly rounded
// float unless the product lies that close to halfway between two floats.
// False for anything else (exponents, hexadecimal, inf and nan, longer digit
// strings, near-ties), which is left to ScanAnyFloat.
bool ScanPlainFloat(const char*& p, const char* end, float& value);

// Every form "%f" takes: from_chars, exact, and for what it does not take as
// scanf does (hexadecimal, out of range) strtof on a bounded copy, since the
// line is not NUL-terminated.
bool ScanAnyFloat(const char*& p, const char* end, float& value);

}  // namespace NVerimast
