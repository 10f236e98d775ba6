// The HUD's focus column follows "Units": centimetres on the metric system,
// feet on the imperial one, the label and the tooltip saying which.
#include <gtest/gtest.h>

#include <string>

#include "hud_focus_unit.h"

TEST(HudFocusUnit, FollowsUnits) {
    struct Case {
        int units;
        const char* label;
        const char* tooltip;
        double shownOf3048cm;
    } cases[] = {
        {0, "cm", "Focus is calibrated, value in cm", 3048.0},
        {1, "ft", "Focus is calibrated, value in ft", 100.0},
        {7, "cm", "Focus is calibrated, value in cm", 3048.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        const HudFocusUnit u = FocusUnitFor(c.units);
        EXPECT_EQ(std::string(u.label), c.label);
        EXPECT_EQ(std::string(u.tooltipOn), c.tooltip);
        EXPECT_NEAR(3048.0 * u.perCentimetre, c.shownOf3048cm, 1e-9);
    }
}
