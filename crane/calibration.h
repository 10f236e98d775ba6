// Pivot calibration: the sphere through the camera positions collected while
// the head turns about one axis, and the offsets file that keeps the four
// camera-local offsets (TinyXML, root CraneOffsets, values printed "%f").
#pragma once

#include <string>
#include <vector>

#include "rig_math.h"

// Least-squares centre of the sphere through `points` by Householder QR with
// column pivoting. False with fewer than four points or when they span no
// circle (all equal or on one line). Points on one circle (a pure pan or
// tilt) give the centre on its axis: any point of that axis is a pivot.
bool FitSphere(const std::vector<rig::Vec3>& points, rig::Vec3& centre);

struct CraneOffsets {
    rig::Vec3 camera, roll, tilt, pan;  // camera-local cm
};

// False, with the cause in `error`, when the file cannot be written.
bool SaveCraneOffsets(const std::string& path, const CraneOffsets& offsets, std::string& error);

enum class EOffsetsLoad { kLoaded, kUnreadable, kWrongFormat };
// Changes `offsets` only when the result is kLoaded. Each of the four
// elements needs its X, Y and Z, each the whole of its value a finite decimal
// number; anything else (a value missing, empty, "abc", "12abc", nan, inf,
// hexadecimal) makes the file kWrongFormat; other attributes are ignored;
// for kUnreadable, `why` (when given) says what is wrong and where, naming
// the file.
EOffsetsLoad LoadCraneOffsets(const std::string& path, CraneOffsets& offsets, std::string* why = nullptr);
