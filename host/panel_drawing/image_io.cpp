/*
 * Turns picture files into RGBA rows through stb_image, and RGBA rows into PNG files through
 * WritePngRgb. Both directions share the Image layout of exactly width * height * 4 bytes, which
 * ReadImage produces and WritePng insists on.
 */
#include "image_io.h"

#include <orhost/png.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
// A hostile header must not ask for gigabytes.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace orhost {
namespace panels {

bool ReadImage(const std::string& pPath, Image& pImage, std::string& pError) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, so a picture without alpha
  // arrives opaque; the file's own count in channels is not used.
  unsigned char* data = stbi_load(pPath.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    pError = "cannot read the picture " + pPath + ": " + (why ? why : "unknown reason");
    return false;
  }
  pImage.width = w;
  pImage.height = h;
  pImage.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& pPath, const Image& pImage, std::string& pError) {
  // The size check also guards the loop below, which takes the bytes in groups of four.
  if (pImage.width <= 0 || pImage.height <= 0 ||
      pImage.rgba.size() != static_cast<std::size_t>(pImage.width) * pImage.height * 4) {
    pError = "no picture to write";
    return false;
  }
  // Panels are opaque: the file keeps the colours.
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pImage.rgba.size() / 4 * 3);
  for (std::size_t i = 0; i < pImage.rgba.size(); i += 4)
    rgb.insert(rgb.end(), {pImage.rgba[i], pImage.rgba[i + 1], pImage.rgba[i + 2]});
  return WritePngRgb(pPath, pImage.width, pImage.height, rgb, pError);
}

}  // namespace panels
}  // namespace orhost
