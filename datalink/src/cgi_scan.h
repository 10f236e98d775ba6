// Reading the float values of a CGI text line, at the position after the
// white space and any '+' sign. Both return false, leaving `p`, when no
// number starts there; otherwise `p` moves past the number.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#  include <intrin.h>
#endif

#include "verimast/wire_format.h"

namespace NVerimast {

namespace CgiScanDetail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The byte value of each of eight ASCII characters (little-endian order of
// the text) less '0', and a mask with the top bit of every byte that is no
// digit. A borrow or carry runs only towards later characters, so the first
// flagged byte is the first non-digit.
inline uint64_t LoadEight(const char* p) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    return uint64_t(LoadWireWord(b)) | uint64_t(LoadWireWord(b + 4)) << 32;
}

inline uint64_t NonDigitMask(uint64_t v) {
    return ((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull;
}

inline int FirstFlaggedByte(uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long bit;
    _BitScanForward64(&bit, mask);
    return int(bit >> 3);
#else
    return __builtin_ctzll(mask) >> 3;
#endif
}

// Eight digit values, first in the low byte, as one number by three multiplies.
inline uint64_t EightDigitValue(uint64_t v) {
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
}

// The digits at q appended to a mantissa of `digits` digits; digits becomes
// 20 (too many to be sure of) past 19. Locals, so that the loop stays in
// registers.
struct SDigits {
    const char* end;
    uint64_t mantissa;
    int digits;
};

inline SDigits ScanDigits(const char* q, const char* end, uint64_t mantissa, int digits) {
    static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // Up to eight digits a step without a branch per digit: the run's length
    // from the mask, its value from the word with the digits shifted to the
    // top (the zeros that come in are leading zeros).
    while (end - q >= 8) {
        uint64_t word = LoadEight(q);
        uint64_t mask = NonDigitMask(word);
        int n = mask ? FirstFlaggedByte(mask) : 8;
        if (n == 0) return {q, mantissa, digits};
        if ((digits += n) > 19) return {q, mantissa, 20};
        mantissa = mantissa * kPow10[n] + EightDigitValue((word - 0x3030303030303030ull) << (8 * (8 - n)));
        q += n;
        if (n < 8) return {q, mantissa, digits};
    }
    for (; q < end && IsDigit(*q); ++q) {
        if (++digits > 19) return {q, mantissa, 20};
        mantissa = mantissa * 10 + uint64_t(*q - '0');
    }
    return {q, mantissa, digits};
}

}  // namespace CgiScanDetail

// The usual take value, [-]digits[.digits] with at most 19 digits, in one pass
// and exactly as ScanAnyFloat rounds it: the digits make an integer that a
// double holds exactly, and its product with the nearest double to the power
// of ten lies within a few units in the last place of the exact value, far
// finer than a float's; so rounding it to float gives the correctly rounded
// float unless the product lies that close to halfway between two floats.
// False for anything else (exponents, hexadecimal, inf and nan, longer digit
// strings, near-ties), which is left to ScanAnyFloat.
// Inline: the take reader calls it for every value of every line.
inline bool ScanPlainFloat(const char*& p, const char* end, float& value) {
    // Powers of ten as the nearest doubles: the product below is within two
    // units in the last place of the exact quotient.
    static constexpr double kInversePow10[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,
                                               1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13,
                                               1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19};
    const char* q = p;
    bool negative = q < end && *q == '-';
    if (negative) ++q;
    using namespace CgiScanDetail;
    SDigits whole = ScanDigits(q, end, 0, 0);
    if (whole.digits == 0 || whole.digits > 19) return false;
    SDigits all = whole;
    if (whole.end < end && *whole.end == '.') {
        all = ScanDigits(whole.end + 1, end, whole.mantissa, whole.digits);
        if (all.digits > 19) return false;
    }
    q = all.end;
    const uint64_t mantissa = all.mantissa;
    const int fraction = all.digits - whole.digits;
    if (q < end && (IsAlpha(*q) || *q == '.')) return false;  // an exponent, "0x", a second point
    if (mantissa > (uint64_t(1) << 53)) return false;
    double d = double(mantissa) * kInversePow10[fraction];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // Near halfway between two floats (the 29 bits a float drops within a few
    // units of 1 followed by zeros), the error could cross it: the full scan.
    const int64_t dropped = int64_t(bits & ((uint64_t(1) << 29) - 1)) - (int64_t(1) << 28);
    if (mantissa != 0 && dropped >= -8 && dropped <= 8) return false;
    float f = float(d);
    value = negative ? -f : f;
    p = q;
    return true;
}

// Every form "%f" takes: from_chars, exact, and for what it does not take as
// scanf does (hexadecimal, out of range) strtof on a bounded copy, since the
// line is not NUL-terminated.
bool ScanAnyFloat(const char*& p, const char* end, float& value);

}  // namespace NVerimast
