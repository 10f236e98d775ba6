// A one-line text made to fit a width: whole when it fits, else its start,
// "..." and its end, cut between whole UTF-8 characters. The end gets two
// thirds of what is kept, as it holds what tells one message from another
// (a saved file's name). Knows nothing of fonts: the caller measures.
#pragma once

#include <functional>
#include <string>

// measure gives a text's width in the units of width. Empty when not even
// "..." fits.
std::string FitLineInWidth(const std::string& text, float width,
                           const std::function<float(const std::string&)>& measure);
