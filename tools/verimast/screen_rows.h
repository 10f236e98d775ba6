// Lines of a live display packed into the rows of a terminal of a given
// width: a line is a run of fields, and a field that would pass the right
// edge starts a row of its own, indented, so nothing is wrapped by the
// terminal (whose wrapped rows a redraw in place would leave behind).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ScreenField {
    std::string joiner;  // before the field when it follows another on the row
    std::string text;
};
using ScreenLine = std::vector<ScreenField>;

// Columns a UTF-8 text takes (one a character).
size_t TextColumns(const std::string& text);

// `width` 0: no limit, a row a line. A field wider than a row on its own is
// cut at the row's edge.
std::vector<std::string> PackRows(const std::vector<ScreenLine>& lines, size_t width);
