// Differential target for the text take's values: wherever the take's float
// reading takes a number, the C library's strtof on a NUL-terminated copy must
// take the same characters and give the same float, to the bit (a NaN's
// payload aside: the take keeps a NaN's sign only); and where it takes none,
// strtof takes none either. Inputs are turned into plain-looking numbers half
// of the time, so the usual decimals are exercised as well as odd text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cgi_scan.h"
#include "verimast/cgi_take.h"

using namespace NVerimast;

namespace {

void Report(const std::string& text, float a, long aChars, float b, long bChars) {
    std::fprintf(stderr, "'%s': take reading %.9g (%ld chars), strtof %.9g (%ld chars)\n", text.c_str(), double(a),
                 aChars, double(b), bChars);
    std::abort();
}

bool SameFloat(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// `past`: what lies after the text in memory, never part of the number.
void Compare(const std::string& text, const std::string& past) {
    // The reading starts after white space and '+', which strtof would skip,
    // and within a line's length.
    if (text.size() > kCgiMaxLine || text.empty() || text[0] == '+' || text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r')) return;
    const std::string memory = text + past;
    const char* begin = memory.data();
    const char* end = begin + text.size();
    const char* read = begin;
    float a = 0;
    const bool took = ScanAnyFloat(read, end, a);
    // strtof's copy ends where the text does (a NUL inside ends it early).
    const std::string copy = text;
    char* stop = nullptr;
    const float b = std::strtof(copy.c_str(), &stop);
    const long strtofChars = long(stop - copy.c_str());
    if (took != (strtofChars > 0) || (took && (read - begin != strtofChars || !SameFloat(a, b))))
        Report(text, a, long(read - begin), b, strtofChars);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    // Digits after the end must not be read as part of the number.
    Compare(raw, "");
    Compare(raw, "123.5");
    // Digits from the bytes, a sign, a point where the first byte says, a tail.
    if (size < 2) return 0;
    std::string plain = data[0] & 1 ? "-" : "";
    size_t point = 1 + data[0] % 24;
    for (size_t i = 1; i < size; ++i) {
        if (i == point) plain += '.';
        plain += char('0' + data[i] % 10);
    }
    Compare(plain, "");
    Compare(plain, "9.5");
    Compare(plain + ",", "");
    Compare(plain + "e5", "");
    return 0;
}
