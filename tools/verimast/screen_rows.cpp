#include "screen_rows.h"

namespace {

constexpr const char* kIndent = "  ";

bool Continues(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest head of `text` that takes at most `columns`, cut between characters.
std::string Head(const std::string& text, size_t columns) {
    size_t used = 0, i = 0;
    for (; i < text.size(); ++i) {
        if (Continues(static_cast<unsigned char>(text[i]))) continue;
        if (used == columns) break;
        ++used;
    }
    return text.substr(0, i);
}

}  // namespace

size_t TextColumns(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += !Continues(c);
    return n;
}

std::vector<std::string> PackRows(const std::vector<ScreenLine>& lines, size_t width) {
    std::vector<std::string> rows;
    for (const ScreenLine& line : lines) {
        std::string row;
        size_t used = 0;
        bool first = true;
        for (const ScreenField& f : line) {
            const std::string joined = first ? f.text : f.joiner + f.text;
            const size_t need = TextColumns(joined);
            if (first || width == 0 || used + need <= width) {
                row += joined;
                used += need;
            } else {
                rows.push_back(row);
                row = kIndent + f.text;
                used = TextColumns(row);
            }
            first = false;
            if (width > 0 && used > width) {
                row = Head(row, width);
                used = width;
            }
        }
        rows.push_back(row);
    }
    return rows;
}
