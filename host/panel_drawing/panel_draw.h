// Draws a laid-out panel (fbsdk/fbhost_panels.h) into a picture: region
// frames with their titles, buttons, arrows open or closed, labels,
// property editors showing their values, pictures (or a crossed
// placeholder naming a missing file). Reads the placed items only.
#pragma once

#include "canvas.h"
#include "image_io.h"

#include <fbsdk/fbhost_panels.h>

#include <string>
#include <vector>

namespace orhost {
namespace panels {

// The palette, part of what a picture of a panel promises.
namespace colours {
constexpr Rgba kBackground{68, 68, 68, 255};
constexpr Rgba kButtonFace{92, 92, 92, 255};
constexpr Rgba kButtonPressed{60, 60, 60, 255};
constexpr Rgba kLight{128, 128, 128, 255};
constexpr Rgba kDark{36, 36, 36, 255};
constexpr Rgba kField{40, 40, 40, 255};
constexpr Rgba kArrowHeader{80, 80, 80, 255};
constexpr Rgba kCaption{236, 236, 236, 255};  // button captions, values
constexpr Rgba kArrow{216, 216, 216, 255};    // arrow triangles and titles
constexpr Rgba kLabel{204, 204, 204, 255};    // labels, editor captions, region titles
constexpr Rgba kDisabled{128, 128, 128, 255};
constexpr Rgba kMissing{170, 64, 64, 255};  // the placeholder of a missing picture
constexpr Rgba kHighlight{232, 144, 40, 255};
}  // namespace colours

constexpr float kFontPixels = 13.0f;

// Where a picture's file name points: an absolute path or one found from
// the current folder, else in each plug-in folder (and its "images"), else
// in the program's folder (and its "images"). Empty when nowhere.
std::string ResolveImagePath(const std::string& pName);

// False with pError when no font can be loaded.
bool DrawPanel(const std::vector<ORSDK2015::host::PanelItem>& pItems, int pWidth, int pHeight, Image& pOut,
               std::string& pError);

// Lays a panel out at a size, draws it and writes it as a PNG file.
bool WritePanelPng(ORSDK2015::FBLayout* pPanel, int pWidth, int pHeight, const std::string& pPath, std::string& pError);

}  // namespace panels
}  // namespace orhost
