// Names of a take's auto-saved files: the take's start as a time code in the
// camera's frame rate, with the characters a file name cannot hold replaced.
#pragma once

#include <fbsdk/fbsdk.h>

#include <string>

// The host time mode of a camera frame rate, compared exactly; 0 (the
// transport's mode) for any rate without a mode of its own.
ORSDK2015::FBTimeMode TakeTimeMode(double frameRate);

// "HH_MM_SS_FF" + extension; ":" and "*" become "_".
std::string TakeFileName(const ORSDK2015::FBTime& start, ORSDK2015::FBTimeMode mode, const char* extension);

// folder + the platform's separator + name. False for an empty folder: a take
// is never saved into whatever the working folder happens to be.
bool JoinStoragePath(const std::string& folder, const std::string& name, std::string& path);
