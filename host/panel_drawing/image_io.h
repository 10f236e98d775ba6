// Pictures in (stb: PNG with its alpha, JPEG, BMP, ...) and PNG files out
// (the viewer's writer), as RGBA rows top first.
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
// Opaque: the alpha is not kept. A failed write leaves no half picture and
// an older file of that name intact.
bool WritePng(const std::string& pPath, const Image& pImage, std::string& pError);

}  // namespace panels
}  // namespace orhost
