#include "hud_focus_unit.h"

HudFocusUnit FocusUnitFor(int units) {
    if (units == 1) return {"ft", "Focus is calibrated, value in ft", 1.0 / 30.48};
    return {"cm", "Focus is calibrated, value in cm", 1.0};
}
