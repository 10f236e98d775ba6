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

// Reserves a free base name for a take's two files in `folder`: `base`, or
// "base-2", "base-3", … where either file of a name exists. Each file is
// created empty and exclusively, so two devices (or hosts) saving into one
// folder never take the same name; the savers then write over the reserved
// files. `paths` gets the two full paths. False, with `problem`, when no name
// could be reserved.
bool ReserveTakeFiles(const std::string& folder, const std::string& base, const char* firstExtension,
                      const char* secondExtension, std::string paths[2], std::string& problem);

// Why a file at `path` cannot be saved by writing a temporary file beside it,
// whose name adds `temporarySuffix` characters: the system's longest path or
// file name. Empty when it can.
std::string LongPathProblem(const std::string& path, size_t temporarySuffix);

// Removes a reserved file that was never written (still empty).
void ReleaseTakeFile(const std::string& path);
