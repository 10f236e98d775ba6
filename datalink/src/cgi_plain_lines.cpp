#include "cgi_plain_lines.h"

#include <cstdint>
#include <cstring>

#include "cgi_scan.h"

// A line a pass through 64-byte registers: x86-64 with AVX-512 (F, BW, VL,
// DQ, VBMI, VBMI2), BMI2 and POPCNT, chosen when the program runs, since the
// baseline processor lacks them. Not for Windows: GCC there does not align
// the stack for the 64-byte registers it spills.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define VERIMAST_PLAIN_LINES 1
// GCC 12's intrinsics begin some results from an undefined register, and
// report it as maybe uninitialised where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace NVerimast {

#if defined(VERIMAST_PLAIN_LINES)

namespace {

// Everything here runs only after the processor was asked; the attribute on
// each function, not a flag on the file, so that no inline function shared
// with other files is compiled with instructions they may not have.
#define VERIMAST_WIDE_TARGET "avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#define VERIMAST_WIDE_INLINE inline __attribute__((target(VERIMAST_WIDE_TARGET), always_inline))

// Unrolled, the three registers' steps stay in registers and interleave.
#if defined(__clang__)
#define VERIMAST_UNROLL _Pragma("unroll")
#else
#define VERIMAST_UNROLL _Pragma("GCC unroll 3")
#endif

constexpr int kLineBytes = 192;  // a line is found among this many bytes from its start
constexpr int kMarkers = 13;     // the type letter, eleven commas, the line feed
static_assert(kPlainLineReach >= kLineBytes, "a line is loaded as three 64-byte registers");

struct STables {
    alignas(64) int8_t places[2][64];     // 0 to 127
    alignas(64) int8_t marker[2][3][64];  // see PlainLine: the marker opening (0) or closing (1) a lane's field
    alignas(64) int8_t laneOffset[64];    // j % 16 - 16
    alignas(64) double inversePow10[16];
};

constexpr STables MakeTables() {
    STables t{};
    for (int i = 0; i < 128; ++i) t.places[i / 64][i % 64] = int8_t(i);
    for (int close = 0; close < 2; ++close)
        for (int g = 0; g < 3; ++g)
            for (int j = 0; j < 64; ++j) t.marker[close][g][j] = int8_t(4 * g + j / 16 + close);
    for (int j = 0; j < 64; ++j) t.laneOffset[j] = int8_t(j % 16 - 16);
    for (int k = 0; k < 16; ++k) t.inversePow10[k] = CgiScanDetail::kInversePow10[k];
    return t;
}

constexpr STables kTables = MakeTables();

VERIMAST_WIDE_INLINE uint64_t Ones(unsigned n) { return _bzhi_u64(~uint64_t(0), n); }  // n >= 64: all

// The sixteen words' sum, wrapping as unsigned words do (the library's
// reduction adds signed ints, which must not overflow).
VERIMAST_WIDE_INLINE uint32_t SumOfWords(__m512i words) {
    const __m256i eight = _mm256_add_epi32(_mm512_castsi512_si256(words), _mm512_extracti64x4_epi64(words, 1));
    __m128i four = _mm_add_epi32(_mm256_castsi256_si128(eight), _mm256_extracti128_si256(eight, 1));
    four = _mm_add_epi32(four, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 3, 2)));
    four = _mm_add_epi32(four, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(four));
}

// The line at p, if plain, into `record`; `next` past its line feed.
//
// The line's bytes are classed by masks (digits, commas and the line feed,
// points, minus signs); the type letter counts as the comma that opens the
// frame. Where the masks show a plain line, its digits and markers are packed
// together, each fraction digit tagged, and every field's digits are moved to
// the end of a 16-byte lane of its own, four to a register: there they are
// summed by multiply-adds, counted for the power of ten, turned into doubles
// and rounded to floats four and eight at a time, as RoundToFloat rounds one.
// Whether the line is plain is asked once, at the end.
VERIMAST_WIDE_INLINE bool PlainLine(const char* p, const char* end, uint8_t* record, const char*& next) {
    const __m512i feed = _mm512_set1_epi8('\n'), comma = _mm512_set1_epi8(',');
    __m512i z0 = _mm512_loadu_si512(p), z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128);
    // The first line feed, 192 where none: a line's length varies, so no branch.
    const int f0 = int(_tzcnt_u64(_mm512_cmpeq_epi8_mask(z0, feed)));
    const int f1 = int(_tzcnt_u64(_mm512_cmpeq_epi8_mask(z1, feed)));
    const int f2 = int(_tzcnt_u64(_mm512_cmpeq_epi8_mask(z2, feed)));
    const int feedAt = f0 + (f0 >> 6) * (f1 + (f1 >> 6) * f2);
    // Past the text, whatever lies there, the line is unfinished.
    if (feedAt >= kLineBytes || feedAt >= end - p) return false;

    // The line alone, its line feed kept, zeros after; the type letter, any
    // character, made a comma.
    const unsigned kept = unsigned(feedAt + 1);
    const uint64_t l0 = Ones(kept), l1 = Ones(kept > 64 ? kept - 64 : 0), l2 = Ones(kept > 128 ? kept - 128 : 0);
    z0 = _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(l0, z0), 1, comma);
    z1 = _mm512_maskz_mov_epi8(l1, z1);
    z2 = _mm512_maskz_mov_epi8(l2, z2);
    const __m512i zero = _mm512_set1_epi8('0'), ten = _mm512_set1_epi8(10);
    const __m512i point = _mm512_set1_epi8('.'), minus = _mm512_set1_epi8('-');
#define VERIMAST_CLASS(w)                                                                           \
    const uint64_t d##w = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(z##w, zero), ten);                 \
    const uint64_t x##w = _mm512_cmpeq_epi8_mask(z##w, comma) | _mm512_cmpeq_epi8_mask(z##w, feed); \
    const uint64_t p##w = _mm512_cmpeq_epi8_mask(z##w, point);                                      \
    const uint64_t m##w = _mm512_cmpeq_epi8_mask(z##w, minus);                                      \
    uint64_t bad##w = l##w & ~(d##w | x##w | p##w | m##w);
    VERIMAST_CLASS(0)
    VERIMAST_CLASS(1)
    VERIMAST_CLASS(2)
#undef VERIMAST_CLASS
    // The masks a byte later: the first byte of each field, the byte after each point.
    const uint64_t xa0 = x0 << 1, xa1 = (x1 << 1) | (x0 >> 63), xa2 = (x2 << 1) | (x1 >> 63);
    const uint64_t pa0 = p0 << 1, pa1 = (p1 << 1) | (p0 >> 63), pa2 = (p2 << 1) | (p1 >> 63);
    uint64_t bad = bad0 | bad1 | bad2;
    bad |= (m0 & ~xa0) | (m1 & ~xa1) | (m2 & ~xa2);  // a sign only first
    bad |= (pa0 & x0) | (pa1 & x1) | (pa2 & x2);     // a digit after a point
    bad |= uint64_t(_mm_popcnt_u64(x0) + _mm_popcnt_u64(x1) + _mm_popcnt_u64(x2) != kMarkers);
    // The bytes from after each point up to the marker that ends its field:
    // the marker less the byte after the point borrows across exactly those.
    // A second point among them is one too many.
    unsigned long long r0, r1, r2;
    unsigned char borrow = _subborrow_u64(0, x0, pa0, &r0);
    borrow = _subborrow_u64(borrow, x1, pa1, &r1);
    _subborrow_u64(borrow, x2, pa2, &r2);
    const uint64_t fraction0 = (r0 ^ x0) & ~x0, fraction1 = (r1 ^ x1) & ~x1, fraction2 = (r2 ^ x2) & ~x2;
    bad |= (fraction0 & p0) | (fraction1 & p1) | (fraction2 & p2);
    // The frame: digits, then ".00" (the bytes before the first comma).
    const int frameEnd = int(_tzcnt_u64(x0 & ~uint64_t(1)));
    uint32_t frameTail;
    std::memcpy(&frameTail, p + (frameEnd < 5 ? 5 : frameEnd) - 4, sizeof frameTail);  // little-endian: x86-64
    bad |= uint64_t(frameEnd < 5) | uint64_t((frameTail >> 8) != 0x30302Eu) |
           uint64_t(uint8_t((frameTail & 0xFF) - '0') > 9);

    // Digits and markers packed in order, a register at a time, fraction
    // digits tagged by 0x10 ('0' becomes '@'), then joined into two.
    const __m512i tag = _mm512_set1_epi8(0x10);
    const uint64_t k0 = d0 | x0, k1 = d1 | x1, k2 = d2 | x2;
    const __m512i c0 = _mm512_maskz_compress_epi8(k0, _mm512_mask_add_epi8(z0, fraction0 & d0, z0, tag));
    const __m512i c1 = _mm512_maskz_compress_epi8(k1, _mm512_mask_add_epi8(z1, fraction1 & d1, z1, tag));
    const __m512i c2 = _mm512_maskz_compress_epi8(k2, _mm512_mask_add_epi8(z2, fraction2 & d2, z2, tag));
    const unsigned from1 = unsigned(_mm_popcnt_u64(k0)), from2 = from1 + unsigned(_mm_popcnt_u64(k1));
    bad |= uint64_t(from2 + unsigned(_mm_popcnt_u64(k2)) > 128);
    const __m512i places0 = _mm512_load_si512(kTables.places[0]), places1 = _mm512_load_si512(kTables.places[1]);
    // Byte indices wrap at 64, so one rotation serves both halves.
    const __m512i s1 = _mm512_permutexvar_epi8(_mm512_sub_epi8(places0, _mm512_set1_epi8(char(from1))), c1);
    const __m512i s2 = _mm512_permutexvar_epi8(_mm512_sub_epi8(places0, _mm512_set1_epi8(char(from2))), c2);
    const __m512i packed0 = _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(c0, ~Ones(from1), s1), ~Ones(from2), s2);
    const __m512i packed1 = _mm512_mask_mov_epi8(s2, Ones(from2 > 64 ? from2 - 64 : 0), s1);
    // The markers' places among the packed bytes, as bytes 0 to 12.
    const unsigned __int128 markerBits = (unsigned __int128)_pext_u64(x0, k0) |
                                         ((unsigned __int128)_pext_u64(x1, k1) << from1) |
                                         ((unsigned __int128)_pext_u64(x2, k2) << from2);
    const uint64_t markersLow = uint64_t(markerBits), markersHigh = uint64_t(markerBits >> 64);
    const unsigned lowCount = unsigned(_mm_popcnt_u64(markersLow));
    const __m512i markers =
        _mm512_mask_mov_epi8(_mm512_maskz_compress_epi8(markersLow, places0), ~Ones(lowCount),
                             _mm512_permutexvar_epi8(_mm512_sub_epi8(places0, _mm512_set1_epi8(char(lowCount))),
                                                     _mm512_maskz_compress_epi8(markersHigh, places1)));
    // One to sixteen digits a field: the distance to the next marker, 2 to 17.
    const __m512i span = _mm512_sub_epi8(_mm512_alignr_epi8(markers, markers, 1), markers);
    bad |= _mm512_mask_cmpgt_epu8_mask(0xFFF, _mm512_sub_epi8(span, _mm512_set1_epi8(2)), _mm512_set1_epi8(15));

    // Field 4g + l in lane l of register g: its digits at the lane's end,
    // zeros before; the number of its fraction digits and its digits' value
    // in the lane's low 64 bits.
    __m512i mantissas[3], fractions[3];
    const __m512i laneOffset = _mm512_load_si512(kTables.laneOffset);
    VERIMAST_UNROLL
    for (int g = 0; g < 3; ++g) {
        const __m512i opening = _mm512_permutexvar_epi8(_mm512_load_si512(kTables.marker[0][g]), markers);
        const __m512i closing = _mm512_permutexvar_epi8(_mm512_load_si512(kTables.marker[1][g]), markers);
        const __m512i from = _mm512_add_epi8(closing, laneOffset);
        const __m512i digits =
            _mm512_maskz_permutex2var_epi8(_mm512_cmpgt_epi8_mask(from, opening), packed0, from, packed1);
        const __m512i tags = _mm512_sad_epu8(_mm512_and_si512(digits, _mm512_set1_epi8(0x40)), _mm512_setzero_si512());
        fractions[g] = _mm512_srli_epi64(_mm512_add_epi64(tags, _mm512_bsrli_epi128(tags, 8)), 6);
        const __m512i values = _mm512_and_si512(digits, _mm512_set1_epi8(0x0F));
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi16(0x010A));
        const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
        const __m512i eights =
            _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)), _mm512_srli_epi64(fours, 32));
        mantissas[g] =
            _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100000000)), _mm512_bsrli_epi128(eights, 8));
    }
    // Fields 0-7 and 8-11, one to a 64-bit lane.
    const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i mantissaA = _mm512_permutex2var_epi64(mantissas[0], evens, mantissas[1]);
    const __m512i mantissaB = _mm512_permutexvar_epi64(evens, mantissas[2]);
    const __m512i powerA = _mm512_permutex2var_epi64(fractions[0], evens, fractions[1]);
    const __m512i powerB = _mm512_permutexvar_epi64(evens, fractions[2]);
    // Exact in a double below 2^53, and a power in the table.
    const __m512i exact = _mm512_set1_epi64(int64_t(1) << 53), fifteen = _mm512_set1_epi64(15);
    bad |= _mm512_cmpge_epu64_mask(mantissaA, exact) | _mm512_mask_cmpge_epu64_mask(0xF, mantissaB, exact);
    bad |= _mm512_cmpgt_epu64_mask(powerA, fifteen) | _mm512_mask_cmpgt_epu64_mask(0xF, powerB, fifteen);
    const __m512d powLow = _mm512_load_pd(kTables.inversePow10), powHigh = _mm512_load_pd(kTables.inversePow10 + 8);
    const __m512d productA =
        _mm512_mul_pd(_mm512_cvtepu64_pd(mantissaA), _mm512_permutex2var_pd(powLow, powerA, powHigh));
    const __m512d productB =
        _mm512_mul_pd(_mm512_cvtepu64_pd(mantissaB), _mm512_permutex2var_pd(powLow, powerB, powHigh));
    // Within a few units of halfway between two floats: the full reading
    // decides. The frame (field 0) and the integer (field 10) are not rounded.
    const __m512i dropped = _mm512_set1_epi64((int64_t(1) << 29) - 1),
                  nearFrom = _mm512_set1_epi64((int64_t(1) << 28) - 8);
    const __m512i nearWidth = _mm512_set1_epi64(16);
    bad |= _mm512_mask_cmple_epu64_mask(
        0xFE, _mm512_sub_epi64(_mm512_and_si512(_mm512_castpd_si512(productA), dropped), nearFrom), nearWidth);
    bad |= _mm512_mask_cmple_epu64_mask(
        0x0B, _mm512_sub_epi64(_mm512_and_si512(_mm512_castpd_si512(productB), dropped), nearFrom), nearWidth);
    // The integer between iris and track is whole.
    bad |= _mm512_mask_cmpneq_epu64_mask(0x4, powerB, _mm512_setzero_si512());
    if (bad) return false;

    // A field's sign is the byte after its opening marker.
    const unsigned before1 = unsigned(_mm_popcnt_u64(xa0)), before2 = before1 + unsigned(_mm_popcnt_u64(xa1));
    const uint64_t negative = _pext_u64(m0, xa0) | (_pext_u64(m1, xa1) << before1) | (_pext_u64(m2, xa2) << before2);
    // The frame's digits end in "00".
    const uint64_t frameValue = uint64_t(_mm_cvtsi128_si64(_mm512_castsi512_si128(mantissaA))) / 100;
    const bool frameNegative = negative & 1;
    if (frameValue > (frameNegative ? uint64_t(1) << 31 : uint64_t(UINT32_MAX))) return false;
    const uint32_t frame = frameNegative ? uint32_t(0) - uint32_t(frameValue) : uint32_t(frameValue);

    // The record's sixteen words: sync and packet number 0, the frame, 0,
    // x to iris (fields 1 to 9), 0, the track (field 11), the checksum.
    static_assert(kWireFrame == 8 && kWireX == 16 && kWireIris == 48 && kWireStatus == 52 && kWireTrack == 56 &&
                      kWireChecksum == 60,
                  "the words a text line sets, in the order of the fields");
    const __m512i floatsA = _mm512_castsi256_si512(_mm256_castps_si256(_mm512_cvtpd_ps(productA)));
    const __m512i floatsB = _mm512_castsi256_si512(_mm256_castps_si256(_mm512_cvtpd_ps(productB)));
    const __m512i wordFields = _mm512_setr_epi32(0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 0, 19, 0);
    __m512i words = _mm512_maskz_permutex2var_epi32(0x5FF0, floatsA, wordFields, floatsB);
    const unsigned signWords = unsigned(_pdep_u64(negative >> 1, 0x1FF0) | ((negative >> 11) & 1) << 14);
    words = _mm512_mask_or_epi32(words, __mmask16(signWords), words, _mm512_set1_epi32(int(0x80000000u)));
    words = _mm512_mask_mov_epi32(words, 0x4, _mm512_set1_epi32(int(frame)));
    // The checksum: the sum of the words set here, as the full reader sums them.
    const uint32_t checksum = SumOfWords(words);
    words = _mm512_mask_mov_epi32(words, 0x8000, _mm512_set1_epi32(int(checksum)));
    _mm512_storeu_si512(record, words);
    next = p + feedAt + 1;
    return true;
}

__attribute__((target(VERIMAST_WIDE_TARGET))) size_t ReadLines(const char*& p, const char* end, const char* readable,
                                                               CgiRecord* records, size_t room) {
    size_t n = 0;
    while (n < room && p < end && size_t(readable - p) >= kPlainLineReach && PlainLine(p, end, records[n].data(), p))
        ++n;
    return n;
}

}  // namespace

bool PlainLinesReadByRegisters() {
    static const bool usable = [] {
        __builtin_cpu_init();  // asked for itself, in case the first take is read before main
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return usable;
}

size_t ReadPlainLines(const char*& p, const char* end, const char* readable, CgiRecord* records, size_t room) {
    return PlainLinesReadByRegisters() ? ReadLines(p, end, readable, records, room) : 0;
}

#else

bool PlainLinesReadByRegisters() { return false; }

size_t ReadPlainLines(const char*&, const char*, const char*, CgiRecord*, size_t) { return 0; }

#endif

}  // namespace NVerimast
