// The unit the HUD shows the focus in, after the device's "Units": the
// device keeps focus in centimetres (a "Focus Scale" of 100 on metres), shown
// as they are on the metric system and in feet on the imperial one.
#pragma once

struct HudFocusUnit {
    const char* label;      // under the value
    const char* tooltipOn;  // when focus is calibrated
    double perCentimetre;   // the shown value of one centimetre
};

// `units` as "Units" holds it: 0 metric, 1 imperial; anything else is metric.
HudFocusUnit FocusUnitFor(int units);
