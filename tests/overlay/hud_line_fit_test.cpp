// A message line made to fit: whole where it fits, else start, "..." and end
// on whole characters, measured here in characters of one width.
#include <gtest/gtest.h>

#include "hud_line_fit.h"

namespace {

// Characters (not bytes) of a monospaced face, one unit each.
float Characters(const std::string& t) {
    float n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(HudLineFit, KeepsWhatFitsAndCutsTheMiddleOnWholeCharacters) {
    struct Case {
        const char* text;
        float width;
        const char* shown;
    } cases[] = {
        {"Connected on port UDP 15246", 40, "Connected on port UDP 15246"},
        {"Connected on port UDP 15246", 27, "Connected on port UDP 15246"},
        {"FBX Camera Saved - /takes/a_very_long_folder/10_00_00_00.fbx", 30, "FBX Camer...er/10_00_00_00.fbx"},
        // Two-byte characters are never split.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/take.fbx", 12, "\xC3\xA9\xC3\xA9\xC3\xA9...ke.fbx"},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string shown = FitLineInWidth(c.text, c.width, Characters);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(Characters(shown), c.width);
    }
}

}  // namespace
