// PNG files in and out, as RGBA rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orhost {
namespace panels {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// False with pError for a missing or undecodable file.
bool ReadImage(const std::string& pPath, Image& pImage, std::string& pError);
// Writes pPath.part and renames it into place, so a failed write leaves no
// half picture and an older file of that name intact.
bool WritePng(const std::string& pPath, const Image& pImage, std::string& pError);

}  // namespace panels
}  // namespace orhost
