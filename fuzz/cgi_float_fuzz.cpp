// Differential target for the text take's values: wherever the one-pass
// reader of plain decimals takes a number, the full "%f" rule must take the
// same characters and give the same float, to the bit. Inputs are turned into
// plain-looking numbers half of the time, so the one-pass reader is exercised.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cgi_scan.h"

using namespace NVerimast;

namespace {

void Compare(const std::string& text) {
    const char* end = text.data() + text.size();
    const char* fast = text.data();
    const char* full = text.data();
    float a = 0, b = 0;
    if (!ScanPlainFloat(fast, end, a)) return;
    if (!ScanAnyFloat(full, end, b) || fast != full || std::memcmp(&a, &b, sizeof a) != 0) {
        std::fprintf(stderr, "'%s': one pass %.9g (%td chars), full scan %.9g (%td chars)\n", text.c_str(), double(a),
                     fast - text.data(), double(b), full - text.data());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    Compare(raw);
    // Digits from the bytes, a sign, a point where the first byte says, a tail.
    if (size < 2) return 0;
    std::string plain = data[0] & 1 ? "-" : "";
    size_t point = 1 + data[0] % 24;
    for (size_t i = 1; i < size; ++i) {
        if (i == point) plain += '.';
        plain += char('0' + data[i] % 10);
    }
    Compare(plain);
    Compare(plain + ",");
    Compare(plain + "e5");
    return 0;
}
