// The size a panel needs, as a host docks a tool at its own size: the
// smallest size, no smaller than a floor, at which no two shown controls
// overlap, each lies inside the panel with room of its own, and each picture
// shows at least at its own size. Reads the placed items only.
#pragma once

#include <fbsdk/fbhost_panels.h>

namespace orhost {
namespace panels {

// Whether a laid-out panel of pWidth x pHeight shows every control whole.
bool ShowsEveryControl(const std::vector<ORSDK2015::host::PanelItem>& pItems, int pWidth, int pHeight);

// The needed size in pWidth x pHeight, searched from the floor pMinWidth x
// pMinHeight up to pMaxSide. The width is found with the height at its
// largest, then the height at that width; layouts grow with their panel, so
// each is a bisection. False (the floor left in the outputs) when the panel
// cannot be laid out or overlaps at every size.
bool NeededPanelSize(ORSDK2015::FBLayout* pPanel, int pMinWidth, int pMinHeight, int pMaxSide, int& pWidth,
                     int& pHeight);

}  // namespace panels
}  // namespace orhost
