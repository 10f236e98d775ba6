// Regions of a layout and their attachments, solved to pixel rectangles.
//
// Each of a region's X, Y, width and height is a value in pixels, an
// attachment kind and a reference region (empty: the parent layout):
//   X, Y:   the reference's edge (left/right, top/bottom, centre) times the
//           multiplier, plus the value; kFBAttachNone: the value itself.
//   W, H:   kFBAttachNone: the value is the size; kFBAttachWidth/Height:
//           the reference's size times the multiplier plus the value; an
//           edge kind: the far side sits at that edge plus the value (so
//           "-5, kFBAttachRight, parent" ends 5 inside the parent's right).
// Coordinates grow right and down from the parent's top left corner.
#pragma once

#include <fbsdk/fbcore.h>

#include <string>
#include <vector>

namespace ORSDK2015 {

enum FBAttachType {
  kFBAttachLeft = 0,
  kFBAttachRight = 1,
  kFBAttachTop = 2,
  kFBAttachBottom = 3,
  kFBAttachWidth = 4,
  kFBAttachHeight = 5,
  kFBAttachCenter = 6,
  kFBAttachNone = 7,
};

struct FBRegionRect {
  int x = 0, y = 0, w = 0, h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int pX, int pY) const { return pX >= x && pY >= y && pX < x + w && pY < y + h; }
  friend bool operator==(const FBRegionRect& a, const FBRegionRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  }
};

struct FBRegionAttach {
  int value = 0;
  FBAttachType type = kFBAttachNone;
  std::string reference;  // empty: the parent
  float multiplier = 1.0f;
};

struct FBRegionPlacement {
  std::string name;
  FBRegionAttach x, y, w, h;
};

// Solves every region for a parent of pWidth x pHeight, each after the
// regions it refers to, whatever the order they were added in. pRects gets
// one rectangle per region, in the order of pRegions. False with pError
// naming the region for an unknown reference, a cycle (with its chain), an
// attachment of the wrong axis or a duplicate name; pRects is then empty.
FBSDK_DLL bool FBSolveRegions(const std::vector<FBRegionPlacement>& pRegions, int pWidth, int pHeight,
                              std::vector<FBRegionRect>& pRects, std::string& pError);

}  // namespace ORSDK2015
