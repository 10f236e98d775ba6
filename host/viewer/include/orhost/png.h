// PNG files of 8-bit RGB pictures, top row first (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orhost {

// Writes beside the target and renames, so a failed write leaves an existing
// file as it was. False with pError saying what failed.
bool WritePngRgb(const std::string& pPath, int pWidth, int pHeight, const std::vector<std::uint8_t>& pRgb,
                 std::string& pError);
// Reads any 8-bit or 16-bit PNG as RGB (alpha dropped, grey expanded).
bool ReadPngRgb(const std::string& pPath, int& pWidth, int& pHeight, std::vector<std::uint8_t>& pRgb,
                std::string& pError);

}  // namespace orhost
