// The crane rig's state: the chosen preset and the head's pivot points. The
// model, its joints and the solve land with the crane model; until then no
// model is ever loaded and every crane step of the device stays idle.
#pragma once

#include "preset_library.h"

struct CraneRig {
    CranePreset preset;
    bool modelLoaded = false;
    // Points on the head's roll, tilt and pan axes, camera-local cm; mirror
    // the device's pivot offset properties.
    double rollPivot[3] = {0, 0, 0};
    double tiltPivot[3] = {0, 0, 0};
    double panPivot[3] = {0, 0, 0};
};
