// One picture of a take (PLplot with its cairo driver, a PNG file): position,
// rotation, zoom, focus, iris and track over the take's time code, the
// packet-number gaps and time-code jumps marked, every axis labelled.
#pragma once

#include <string>

#include "take_timing.h"
#include "verimast/cgi_take.h"

// The time axis: the time code where it tells its rate, else the record
// index at `rate` packets per second, else the record index itself. False,
// with `error` in words, when the picture could not be made or written; no
// partial picture is left at `outPath` then.
bool PlotTake(const NVerimast::SCgiTake& take, const TakeTiming& timing, double rate, const char* takeName,
              const char* outPath, std::string& error);
