// Differential target for the text take's values: wherever the one-pass
// reader of plain decimals takes a number, the full "%f" rule must take the
// same characters and give the same float, to the bit. Inputs are turned into
// plain-looking numbers half of the time, so the one-pass reader is exercised,
// both bounded by the end and by words with bytes past the end loadable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cgi_scan.h"

using namespace NVerimast;

namespace {

void Report(const std::string& text, const char* how, float a, long aChars, float b, long bChars) {
    std::fprintf(stderr, "'%s': %s %.9g (%ld chars), full scan %.9g (%ld chars)\n", text.c_str(), how, double(a),
                 aChars, double(b), bChars);
    std::abort();
}

// `past`: what lies after the text in memory, loadable but not part of it.
void Compare(const std::string& text, const std::string& past) {
    std::string memory = text + past;
    memory.resize(text.size() + 32, '7');
    const char* begin = memory.data();
    const char* end = begin + text.size();
    const char* full = begin;
    float b = 0;
    const bool any = ScanAnyFloat(full, end, b);
    // Bounded by the end, and by words with loadable bytes past it.
    const char* readable[] = {end, begin + memory.size()};
    const char* how[] = {"one pass", "by words"};
    for (int k = 0; k < 2; ++k) {
        const char* fast = begin;
        float a = 0;
        if (!ScanPlainFloat(fast, end, readable[k], a)) continue;
        if (!any || fast != full || std::memcmp(&a, &b, sizeof a) != 0)
            Report(text, how[k], a, long(fast - begin), b, long(full - begin));
    }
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
