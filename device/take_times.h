// The take clock's answers as host times, for the device's rebuild of a take,
// its crane keys and its file names. The clock itself (verimast/take_clock.h)
// decides every time; this only carries its keys into the host's ticks.
#pragma once

#include <fbsdk/fbsdk.h>

#include "verimast/take_clock.h"

// A key of the clock as a host time: a frame's start to the tick.
inline ORSDK2015::FBTime HostKeyTime(const NVerimast::STakeClock& clock, const NVerimast::STakeKey& key) {
    return ORSDK2015::FBTime(NVerimast::KeyUnits(clock, key, ORSDK2015::FBTime::kTicksPerSecond));
}

// The host time mode that counts like the take's time code (29.97 for a
// 30-frame time code at the NTSC pace); the default mode where none does.
ORSDK2015::FBTimeMode TakeClockMode(const NVerimast::STakeClock& clock);
