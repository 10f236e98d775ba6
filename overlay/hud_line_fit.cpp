#include "hud_line_fit.h"

#include <vector>

std::string FitLineInWidth(const std::string& text, float width,
                           const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    std::vector<size_t> starts;  // where each character begins
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const size_t n = starts.size();
    for (size_t keep = n; keep-- > 0;) {
        size_t head = keep / 3, tail = keep - head;
        std::string fitted = text.substr(0, starts[head]) + "..." + (tail ? text.substr(starts[n - tail]) : "");
        if (measure(fitted) <= width) return fitted;
    }
    return "";
}
