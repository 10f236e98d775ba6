// Reading the numbers of a CGI text line, at the position after the white
// space and any '+' sign. Each returns false, leaving `p`, when no number
// starts there; otherwise `p` moves past the number.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "verimast/wire_format.h"

// The scanners are small and run for every value of every line: a call
// each, with the position and the value passed through memory, costs more
// than they do. MSVC's spelling first: clang-cl takes it and also defines
// __clang__ (and, with GNU extensions, __GNUC__).
#if defined(_MSC_VER)
#define VERIMAST_SCAN_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define VERIMAST_SCAN_INLINE inline __attribute__((always_inline))
#else
#define VERIMAST_SCAN_INLINE inline
#endif

namespace NVerimast {

namespace CgiScanDetail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What may not follow a plain number: a letter (an exponent, "0x", "inf",
// "nan") or a second point. Without branches: it is asked of every value.
VERIMAST_SCAN_INLINE bool ContinuesNumber(char c) {
    return (unsigned((unsigned char)c | 0x20) - 'a' < 26u) | (c == '.');
}

// The byte value of each of eight ASCII characters (little-endian order of
// the text) less '0', and a mask with the top bit of every byte that is no
// digit. A borrow or carry runs only towards later characters, so the first
// flagged byte is the first non-digit.
VERIMAST_SCAN_INLINE uint64_t LoadEight(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);  // one load, where assembled from bytes it may be eight
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

VERIMAST_SCAN_INLINE uint64_t NonDigitMask(uint64_t v) {
    return ((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull;
}

VERIMAST_SCAN_INLINE int FirstFlaggedByte(uint64_t mask) {
#if defined(_MSC_VER)
    unsigned long bit;
    _BitScanForward64(&bit, mask);
    return int(bit >> 3);
#else
    return __builtin_ctzll(mask) >> 3;
#endif
}

// Eight digit values, first in the low byte, as one number by three multiplies.
VERIMAST_SCAN_INLINE uint64_t EightDigitValue(uint64_t v) {
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

inline constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of the first n (1 to 8) characters of a word, all digits: they
// are shifted to the top, so what a non-digit after them borrows runs only
// into the bytes shifted out, and the zeros that come in lead.
VERIMAST_SCAN_INLINE uint64_t LeadingDigits(uint64_t word, int n) {
    return EightDigitValue((word - 0x3030303030303030ull) << (8 * (8 - n)));
}

// The digits at q appended to a mantissa of `digits` digits; digits becomes
// 20 (too many to be sure of) past 19. Locals, so that the loop stays in
// registers.
struct SDigits {
    const char* end;
    uint64_t mantissa;
    int digits;
};

VERIMAST_SCAN_INLINE SDigits ScanDigits(const char* q, const char* end, uint64_t mantissa, int digits) {
    // Up to eight digits a step without a branch per digit: the run's length
    // from the mask.
    while (end - q >= 8) {
        uint64_t word = LoadEight(q);
        uint64_t mask = NonDigitMask(word);
        int n = mask ? FirstFlaggedByte(mask) : 8;
        if (n == 0) return {q, mantissa, digits};
        if ((digits += n) > 19) return {q, mantissa, 20};
        mantissa = mantissa * kPow10[n] + LeadingDigits(word, n);
        q += n;
        if (n < 8) return {q, mantissa, digits};
    }
    for (; q < end && IsDigit(*q); ++q) {
        if (++digits > 19) return {q, mantissa, 20};
        mantissa = mantissa * 10 + uint64_t(*q - '0');
    }
    return {q, mantissa, digits};
}

// Powers of ten as the nearest doubles: a product with one is within two
// units in the last place of the exact quotient.
inline constexpr double kInversePow10[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                           1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19};

// The float nearest mantissa / 10^exponent (the mantissa exact in a double);
// false near halfway between two floats (the 29 bits a float drops within a
// few units of 1 followed by zeros), where the error could cross it.
VERIMAST_SCAN_INLINE bool RoundToFloat(uint64_t mantissa, int exponent, bool negative, float& value) {
    double d = double(int64_t(mantissa)) * kInversePow10[exponent];  // below 2^53: signed converts in one step
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // (Zero is far from any: its dropped bits are all clear.)
    const int64_t dropped = int64_t(bits & ((uint64_t(1) << 29) - 1)) - (int64_t(1) << 28);
    if (dropped >= -8 && dropped <= 8) return false;
    const float f = float(d);
    uint32_t word;
    std::memcpy(&word, &f, sizeof word);
    word |= uint32_t(negative) << 31;  // -f, zero included
    std::memcpy(&value, &word, sizeof value);
    return true;
}

// The bytes of a word before the first one its non-digit mask flags, as
// ones; all of it when none is flagged.
VERIMAST_SCAN_INLINE uint64_t DigitsBeforeFlag(uint64_t mask) { return ((mask & (0 - mask)) >> 7) - 1; }

// The mantissas that times 10^n stay exact in a double (up to 2^53) are those below kExactBelow[n].
inline constexpr auto kExactBelow = [] {
    std::array<uint64_t, 9> below{};
    for (int n = 0; n < 9; ++n) below[n] = (uint64_t(1) << 53) / kPow10[n];
    return below;
}();

enum class EShort { kRead, kRefused, kNotShort };

// s: the first digit place after any '-', with 25 loadable bytes there (their
// values past `end` do not matter). Up to seven whole and fifteen fraction
// digits from three word loads, the run lengths from masks, so that the
// branches do not follow how long each number is: the whole digits and the
// first eight after the point, zero-filled, make an integer over 10^8, and
// any further fraction digits extend it. kNotShort where the bounded scan
// must decide.
VERIMAST_SCAN_INLINE EShort ScanShortFloat(const char*& p, const char* s, const char* end, bool negative,
                                           float& value) {
    constexpr uint64_t kZeros = 0x3030303030303030ull;
    const uint64_t a = LoadEight(s);
    const uint64_t aMask = NonDigitMask(a);
    if (aMask == 0 || (aMask & 0x80) != 0) return EShort::kNotShort;  // eight whole digits or more, or none
    const int whole = FirstFlaggedByte(aMask);
    // Most values have one whole digit, and the columns of a line keep their
    // lengths: a branch the processor follows, and three multiplies saved.
    uint64_t wholeValue;
    if (whole == 1)
        wholeValue = a & 0xF;  // the digit's low four bits are its value
    else
        wholeValue = LeadingDigits(a, whole);
    const bool point = s[whole] == '.';
    const char* const f = s + whole + 1;
    const uint64_t b = LoadEight(f);
    const uint64_t bMask = NonDigitMask(b);
    const uint64_t bKeep = point ? DigitsBeforeFlag(bMask) : 0;
    uint64_t mantissa = wholeValue * 100000000u + EightDigitValue((b - kZeros) & bKeep);
    int exponent = 8;
    const char* q = point ? f + FirstFlaggedByte(bMask | (uint64_t(1) << 63)) : s + whole;
    if (point && bMask == 0) {  // eight fraction digits, and maybe more in the next word
        const uint64_t c = LoadEight(f + 8);
        const uint64_t cMask = NonDigitMask(c);
        if (cMask == 0) return EShort::kNotShort;
        const int more = FirstFlaggedByte(cMask);
        if (more) {
            if (mantissa >= kExactBelow[more]) return EShort::kNotShort;
            mantissa = mantissa * kPow10[more] + LeadingDigits(c, more);
            exponent += more;
        }
        q = f + 8 + more;
    }
    if (q > end) return EShort::kNotShort;  // digits past the end: the bounded scan
    if (q < end && ContinuesNumber(*q)) return EShort::kRefused;
    if (!RoundToFloat(mantissa, exponent, negative, value)) return EShort::kRefused;
    p = q;
    return EShort::kRead;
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
// `readable` may lie past `end` where the caller knows the bytes up to it
// can be loaded; with 25 of them a short number is read by words.
VERIMAST_SCAN_INLINE bool ScanPlainFloat(const char*& p, const char* end, const char* readable, float& value) {
    using namespace CgiScanDetail;
    const char* q = p;
    bool negative = q < end && *q == '-';
    if (negative) ++q;
    if (readable - q >= 25) {
        EShort shortRead = ScanShortFloat(p, q, end, negative, value);
        if (shortRead != EShort::kNotShort) return shortRead == EShort::kRead;
    }
    SDigits whole = ScanDigits(q, end, 0, 0);
    if (whole.digits == 0 || whole.digits > 19) return false;
    SDigits all = whole;
    if (whole.end < end && *whole.end == '.') {
        all = ScanDigits(whole.end + 1, end, whole.mantissa, whole.digits);
        if (all.digits > 19) return false;
    }
    q = all.end;
    if (q < end && ContinuesNumber(*q)) return false;
    if (all.mantissa > (uint64_t(1) << 53)) return false;
    if (!RoundToFloat(all.mantissa, all.digits - whole.digits, negative, value)) return false;
    p = q;
    return true;
}

VERIMAST_SCAN_INLINE bool ScanPlainFloat(const char*& p, const char* end, float& value) {
    return ScanPlainFloat(p, end, end, value);
}

// "%d"'s decimal after white space and sign handling as std::from_chars reads
// it into a long long, for up to fifteen digits by two word loads; false
// where from_chars must decide. Needs 17 loadable bytes at p.
VERIMAST_SCAN_INLINE bool ScanShortInt(const char*& p, const char* end, long long& value) {
    using namespace CgiScanDetail;
    const bool negative = *p == '-';
    const char* const s = p + negative;
    const uint64_t a = LoadEight(s), b = LoadEight(s + 8);
    const uint64_t aMask = NonDigitMask(a), bMask = NonDigitMask(b);
    if ((aMask & 0x80) != 0 || (aMask == 0 && bMask == 0)) return false;  // no digit, or sixteen or more
    uint64_t v;
    const char* q;
    if (aMask) {
        const int n = FirstFlaggedByte(aMask);
        v = LeadingDigits(a, n);
        q = s + n;
    } else {
        const int n = FirstFlaggedByte(bMask);
        v = LeadingDigits(a, 8);
        if (n) v = v * kPow10[n] + LeadingDigits(b, n);
        q = s + 8 + n;
    }
    if (q > end) return false;
    value = negative ? -(long long)v : (long long)v;
    p = q;
    return true;
}

// Every form "%f" takes: from_chars, exact, and for what it does not take as
// scanf does (hexadecimal, out of range) strtof on a bounded copy, since the
// line is not NUL-terminated.
bool ScanAnyFloat(const char*& p, const char* end, float& value);

}  // namespace NVerimast
