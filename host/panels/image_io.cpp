/*
 * Decodes picture files into RGBA memory and encodes such memory as PNG, with both stb libraries
 * compiled privately into this translation unit. Reading forces four channels whatever the file
 * holds, and writing accepts only a buffer of exactly that shape. Both directions report failure
 * by returning false with a message.
 */
#include "image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace orhost {
namespace panels {

bool ReadImage(const std::string& pPath, Image& pImage, std::string& pError) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(pPath.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    pError = "cannot read the picture " + pPath + ": " + (why ? why : "unknown reason");
    return false;
  }
  pImage.width = w;
  pImage.height = h;
  // The cast comes first so that the product is computed in size_t, not int; a 3 x 2 picture
  // copies 24 bytes.
  pImage.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

namespace {
struct Sink {
  std::FILE* file;
  bool failed;
};
void ToFile(void* pContext, void* pData, int pSize) {
  auto* s = static_cast<Sink*>(pContext);
  // The stb callback returns nothing, so a short write is only remembered here and WritePng looks
  // at the flag after encoding.
  if (std::fwrite(pData, 1, static_cast<std::size_t>(pSize), s->file) != static_cast<std::size_t>(pSize))
    s->failed = true;
}
}  // namespace

bool WritePng(const std::string& pPath, const Image& pImage, std::string& pError) {
  if (pImage.width <= 0 || pImage.height <= 0 ||
      pImage.rgba.size() != static_cast<std::size_t>(pImage.width) * pImage.height * 4) {
    pError = "no picture to write";
    return false;
  }
  std::string part = pPath + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    pError = "cannot write " + pPath + ": " + std::strerror(errno);
    return false;
  }
  Sink sink{f, false};
  // Cleared so that an errno of zero further down selects the encoder's message.
  errno = 0;
  int ok = stbi_write_png_to_func(&ToFile, &sink, pImage.width, pImage.height, 4, pImage.rgba.data(),
                                  pImage.width * 4);
  bool failed = !ok || sink.failed;
  // Closing writes out what is still buffered, so a full disk may show only here, and it must come
  // before the rename.
  if (std::fclose(f) != 0) failed = true;
  if (failed || std::rename(part.c_str(), pPath.c_str()) != 0) {
    pError = "cannot write " + pPath + ": " + (errno ? std::strerror(errno) : "the picture did not encode");
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace panels
}  // namespace orhost
