#include "take_times.h"

using namespace ORSDK2015;

FBTimeMode TakeClockMode(const NVerimast::STakeClock& clock) {
    switch (clock.timeCodeFps) {
        case 24: return clock.ntsc ? kFBTimeMode23976Frames : kFBTimeMode24Frames;
        case 25: return kFBTimeMode25Frames;
        case 30: return clock.ntsc ? kFBTimeMode2997Frames : kFBTimeMode30Frames;
        default: return kFBTimeModeDefault;
    }
}
