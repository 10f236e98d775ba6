#include "cgi_scan.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "verimast/cgi_take.h"
#include "verimast/wire_format.h"

namespace NVerimast {

bool ScanAnyFloat(const char*& p, const char* end, float& value) {
    const char* digits = (p < end && *p == '-') ? p + 1 : p;
    bool hex = end - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!hex) {
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec == std::errc()) {
            p = next;
            return true;
        }
        if (ec != std::errc::result_out_of_range) return false;
    }
    char token[kCgiMaxLine + 1];
    size_t n = std::min(size_t(end - p), kCgiMaxLine);
    std::memcpy(token, p, n);
    token[n] = '\0';
    char* stop = nullptr;
    value = std::strtof(token, &stop);
    if (stop == token) return false;
    p += stop - token;
    return true;
}

}  // namespace NVerimast
