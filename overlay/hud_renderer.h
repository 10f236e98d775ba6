// The overlay's binding between Dear ImGui and the host viewer's OpenGL:
// the one-time font and font-texture set-up, and the renderer of a frame's
// draw data with fixed-function GL 1.x client arrays.
//
// Implemented:
//  - one toolkit context per process, made on the first set-up, never destroyed;
//  - the text font (Cousine 14 px, the default) and the value font
//    (Roboto Medium 16 px), looked for beside the host program, then in
//    "system/fonts" beside the user configuration folder; the built-in font
//    when either file is missing;
//  - the atlas as one GL_ALPHA texture, made once and never deleted;
//  - every GL state the renderer touches is saved and put back, so it can run
//    inside the host's viewer; user callbacks of draw commands are honoured.
// Not implemented: textures other than the atlas as GL names from elsewhere
// (any ImTextureID is bound as a GL texture name), vertex offsets.
//
// Everything here runs on the viewer's thread with its GL context current.
#pragma once

#include <string>

struct ImDrawData;
struct ImFont;

namespace hud {

struct Fonts {
    ImFont* text = nullptr;  // nullptr when the files were not found
    ImFont* value = nullptr;
    bool Found() const { return text && value; }
};

extern const char* const kTextFontFile;   // "Cousine-Regular.ttf"
extern const char* const kValueFontFile;  // "Roboto-Medium.ttf"

// The folder to load both font files from: applicationFolder when it holds
// both, else "system/fonts" beside the configuration folder (configFolder cut
// before its last separator). A file counts when it opens for reading.
std::string ChooseFontFolder(const std::string& applicationFolder, const std::string& configFolder);

// Makes the process's toolkit context if there is none yet (freed when the
// library is unloaded).
void EnsureContext();

// Makes the toolkit context if there is none, loads the fonts from the host's
// folders, uploads the atlas texture. Once per process: later calls return
// the fonts of the first.
const Fonts& SetUpFonts();

// Draws the frame's draw data in the current GL context.
void RenderDrawData(ImDrawData* drawData);

}  // namespace hud
