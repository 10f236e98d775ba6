// A build without PLplot: the picture is refused in words.
#include "take_plot.h"

bool PlotTake(const NVerimast::SCgiTake&, const TakeTiming&, double, const char*, const char*, std::string& error) {
    error = "this build of verimast cannot draw: it was built without PLplot";
    return false;
}
