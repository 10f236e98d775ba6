/*
 * Writes and reads 8-bit RGB PNG files through libpng, with pixels held as packed rows of three
 * bytes, top row first. WritePngRgb checks the buffer against the size, encodes into a temporary
 * file and moves that over the target only after encoding, flushing and closing have all
 * succeeded. ReadPngRgb decodes straight into the caller's vector. Each passes a PngError down to
 * the frame that talks to libpng, which returns false on failure and leaves the message there.
 */
#include <orhost/png.h>

#include <png.h>

#include <fbsdk/fbhost.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orhost {

namespace {
// libpng reports failures by longjmp; the handlers below keep its message.
struct PngError {
  char text[200] = "";
};
void OnPngError(png_structp pPng, png_const_charp pMessage) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(pPng));
  std::snprintf(e->text, sizeof e->text, "%s", pMessage);
  png_longjmp(pPng, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// No C++ object with a destructor lives in these two frames: longjmp skips them.
bool EncodeRgb(std::FILE* pFile, int pWidth, int pHeight, const std::uint8_t* pRgb, PngError& pError) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pError, &OnPngError, &OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A failed png_create_write_struct leaves info null too, so one test covers both allocations;
  // destroying a null png does nothing.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(pError.text, sizeof pError.text, "out of memory");
    return false;
  }
  // After an error control returns here with a nonzero value. png and info were set before this
  // call and not changed since, so they still hold good pointers to free.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, pFile);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pWidth), static_cast<png_uint_32>(pHeight), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Both factors are widened before the multiplication, so the offset of a row in a large picture
  // does not overflow int.
  for (int y = 0; y < pHeight; ++y)
    png_write_row(png, pRgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(pWidth) * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// pAlloc is called once, when the header has given the size, and returns storage for that many
// bytes. This keeps the caller's vector out of this frame.
bool DecodeRgb(std::FILE* pFile, png_uint_32& pWidth, png_uint_32& pHeight, std::uint8_t* (*pAlloc)(void*, std::size_t),
               void* pOwner, PngError& pError) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pError, &OnPngError, &OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(pError.text, sizeof pError.text, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, pFile);
  // Larger pictures fail in png_read_info, before any allocation: the buffer stays within 16384 *
  // 16384 * 3 = 805306368 bytes, and both sides fit an int.
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  // Together these bring palette, grey, alpha and 16-bit pictures to three bytes per pixel, which
  // the buffer size below assumes. They must be set before png_read_update_info.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  pWidth = png_get_image_width(png, info);
  pHeight = png_get_image_height(png, info);
  std::uint8_t* rows = pAlloc(pOwner, static_cast<std::size_t>(pWidth) * pHeight * 3);
  for (png_uint_32 y = 0; y < pHeight; ++y) png_read_row(png, rows + static_cast<std::size_t>(y) * pWidth * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace

bool WritePngRgb(const std::string& pPath, int pWidth, int pHeight, const std::vector<std::uint8_t>& pRgb,
                 std::string& pError) {
  // The signs are tested first, as a negative side would turn huge in the casts. A 2 x 2 picture
  // needs exactly 12 bytes.
  if (pWidth <= 0 || pHeight <= 0 ||
      pRgb.size() != static_cast<std::size_t>(pWidth) * static_cast<std::size_t>(pHeight) * 3) {
    pError = "no picture to write";
    return false;
  }
  std::string temp = pPath + ".XXXXXX";
  // mkstemp writes the final name over the X's in place, so temp names the real file from here on.
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    pError = "cannot write " + pPath + ": " + std::strerror(errno);
    return false;
  }
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    pError = "cannot write " + pPath + ": " + std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  PngError error;
  bool ok = EncodeRgb(f, pWidth, pHeight, pRgb.data(), error);
  int flushErrno = 0;
  // EIO stands in when errno is zero, so a nonzero flushErrno marks every failure.
  if (std::fflush(f) != 0 || std::ferror(f)) flushErrno = errno ? errno : EIO;
  if (std::fclose(f) != 0 && !flushErrno) flushErrno = errno ? errno : EIO;
  if (!ok || flushErrno) {
    pError = "cannot write " + pPath + ": " + (ok ? std::strerror(flushErrno) : error.text);
    unlink(temp.c_str());
    return false;
  }
  // mkstemp makes the file private; a screenshot is an ordinary file.
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
  // file gets mode 0644.
  umask(mask);
  chmod(temp.c_str(), 0666 & ~mask);
  std::string why;
  if (!ORSDK2015::host::MoveFileOver(temp, pPath, why)) {
    pError = "cannot write " + pPath + ": " + why;
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadPngRgb(const std::string& pPath, int& pWidth, int& pHeight, std::vector<std::uint8_t>& pRgb,
                std::string& pError) {
  std::FILE* f = std::fopen(pPath.c_str(), "rb");
  if (!f) {
    pError = "cannot open " + pPath + ": " + std::strerror(errno);
    return false;
  }
  PngError error;
  png_uint_32 w = 0, h = 0;
  auto alloc = [](void* pOwner, std::size_t pSize) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(pOwner);
    v->assign(pSize, 0);
    return v->data();
  };
  bool ok = DecodeRgb(f, w, h, alloc, &pRgb, error);
  std::fclose(f);
  if (!ok) {
    pError = pPath + " is not a PNG file that can be read: " + error.text;
    // Rows decoded before the error are dropped; pWidth and pHeight keep the caller's values.
    pRgb.clear();
    return false;
  }
  pWidth = static_cast<int>(w);
  pHeight = static_cast<int>(h);
  return true;
}

}  // namespace orhost
