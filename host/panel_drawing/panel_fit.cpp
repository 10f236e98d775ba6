/*
 * Finds how large a panel must be for its controls to show properly. NeededPanelSize lays the
 * panel out at trial sizes and lets ShowsEveryControl judge each layout, while Smallest narrows
 * the width first and then the height by halving. The panel itself is laid out again on every
 * trial, so its solved rectangles change during the search, and the last layout has to be the one
 * for the chosen size.
 */
#include "panel_fit.h"

#include "image_io.h"
#include "panel_draw.h"

#include <fbsdk/fbsdk.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

using namespace ORSDK2015;

namespace orhost {
namespace panels {

namespace {

bool Overlap(const FBRegionRect& a, const FBRegionRect& b) {
  // The comparisons are strict, so neighbours that only touch do not overlap: one ending at x = 10
  // and one starting there are fine.
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// pOuter holds pInner: an arrow holds its content, a region what its layout shows.
bool Holds(const host::PanelItem& pOuter, const host::PanelItem& pInner) {
  // The slash after the shared start keeps siblings apart: "a/b" holds "a/b/c" but not "a/bc".
  return pInner.path.size() > pOuter.path.size() && pInner.path.compare(0, pOuter.path.size(), pOuter.path) == 0 &&
         pInner.path[pOuter.path.size()] == '/';
}

// A picture's own size, read again only when its file changed.
bool PictureSize(FBImageContainer* pPicture, int& pWidth, int& pHeight) {
  static std::map<std::string, std::pair<int, int>> sizes;
  std::string path = ResolveImagePath(pPicture->Filename.GetData().str());
  if (path.empty()) return false;
  std::error_code ec;
  auto stamp = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
  // Time and size are part of the key, so a changed file misses the cache and is decoded again
  // under a new entry.
  std::string key = path + "\n" + std::to_string(stamp) + "\n" + std::to_string(std::filesystem::file_size(path, ec));
  auto it = sizes.find(key);
  if (it == sizes.end()) {
    Image image;
    std::string why;
    if (!ReadImage(path, image, why)) return false;
    it = sizes.emplace(key, std::make_pair(image.width, image.height)).first;
  }
  pWidth = it->second.first;
  pHeight = it->second.second;
  return true;
}

// The smallest value in [pLow, pHigh] that pFits, given that pFits(pHigh)
// and that every value above one that fits fits too.
int Smallest(int pLow, int pHigh, const std::function<bool(int)>& pFits) {
  if (pFits(pLow)) return pLow;
  // From here on pLow does not fit and pHigh does, and the loop ends when they are neighbours. For
  // 100..200 where 130 is enough, it tries 150, 125, 137, 131, 128, 129 and 130, and returns 130.
  while (pHigh - pLow > 1) {
    int mid = pLow + (pHigh - pLow) / 2;
    (pFits(mid) ? pHigh : pLow) = mid;
  }
  return pHigh;
}

}  // namespace

bool ShowsEveryControl(const std::vector<host::PanelItem>& pItems, int pWidth, int pHeight) {
  auto inside = [](const FBRegionRect& r, const FBRegionRect& outer) {
    return r.x >= outer.x && r.y >= outer.y && r.Right() <= outer.Right() && r.Bottom() <= outer.Bottom();
  };
  std::vector<const host::PanelItem*> shown, layouts;
  for (const host::PanelItem& it : pItems) {
    // A layout's regions are items of their own, inside it.
    if (it.control && it.control->Is(FBLayout::TypeInfo)) layouts.push_back(&it);
    if (!it.control || it.control->Is(FBLayout::TypeInfo)) continue;
    const FBRegionRect& r = it.rect;
    if (r.w <= 0 || r.h <= 0 || !inside(r, {0, 0, pWidth, pHeight})) return false;
    // Only layouts met earlier in the list are checked, so this relies on a layout coming before
    // the controls inside it.
    for (const host::PanelItem* l : layouts)
      if (Holds(*l, it) && !inside(r, l->content)) return false;
    if (it.control->Is(FBImageContainer::TypeInfo)) {
      int w = 0, h = 0;
      // A picture whose size cannot be read makes no demand here; one that can must not be scaled
      // down.
      if (PictureSize(static_cast<FBImageContainer*>(it.control), w, h) && (it.content.w < w || it.content.h < h))
        return false;
    }
    shown.push_back(&it);
  }
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      if (!Holds(*shown[i], *shown[j]) && !Holds(*shown[j], *shown[i]) && Overlap(shown[i]->rect, shown[j]->rect))
        return false;
  return true;
}

bool NeededPanelSize(FBLayout* pPanel, int pMinWidth, int pMinHeight, int pMaxSide, int& pWidth, int& pHeight) {
  // Set first, so a panel that does not fit even at pMaxSide returns false with the minimum size
  // in the results.
  pWidth = pMinWidth;
  pHeight = pMinHeight;
  auto fits = [&](int w, int h) {
    std::vector<host::PanelItem> items;
    std::string error;
    return host::LayoutPanel(pPanel, w, h, items, error) && ShowsEveryControl(items, w, h);
  };
  if (!fits(pMaxSide, pMaxSide)) return false;
  // Width is settled at the greatest height, then height at that width. This gives the narrowest
  // panel, not the one of least area, and means the height search starts from an upper end known
  // to fit.
  int w = Smallest(pMinWidth, pMaxSide, [&](int v) { return fits(v, pMaxSide); });
  int h = Smallest(pMinHeight, pMaxSide, [&](int v) { return fits(w, v); });
  pWidth = w;
  pHeight = h;
  // Laying out leaves the solved rectangles of the last size tried.
  std::vector<host::PanelItem> items;
  std::string error;
  host::LayoutPanel(pPanel, w, h, items, error);
  return true;
}

}  // namespace panels
}  // namespace orhost
