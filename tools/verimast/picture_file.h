// Where a drawn picture goes: drawn first under a fresh name beside its path,
// checked whole, then put in place, so a failed drawing neither leaves a
// partial picture nor harms a file already there.
#pragma once

#include <string>

// A new, empty file in the folder of `outPath`; false with `error` set when
// the folder cannot take one.
bool MakePictureDraft(const char* outPath, std::string& draft, std::string& error);

// Moves a finished PNG draft to `outPath` (a regular file or a new one is
// replaced whole; a device or pipe is written in place) and removes the
// draft in every case. False, with `error` in words, when the draft is no
// whole PNG (the disk filled) or could not be placed.
bool PlacePictureDraft(const std::string& draft, const char* outPath, std::string& error);
