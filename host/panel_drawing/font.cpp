/*
 * Loads a TrueType file, bakes its printable ASCII glyphs into one greyscale atlas with
 * stb_truetype, and measures and draws text from that atlas. Load must succeed before text
 * appears; until then measuring gives 0 and drawing does nothing. Measure and Draw pick glyphs
 * through the same Index, so both replace the same characters. FindPanelFont stands apart and only
 * chooses a path that can then be given to Load.
 */
#include "font.h"

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace orhost {
namespace panels {

namespace {
// The baked range is codes 32 to 126, space to tilde: 32 + 95 = 127 is the first code outside it.
constexpr int kFirst = 32;
constexpr int kCount = 95;
constexpr int kAtlasW = 512;
constexpr int kAtlasH = 256;
}  // namespace

struct Font::Impl {
  std::vector<unsigned char> file;
  std::vector<unsigned char> atlas = std::vector<unsigned char>(kAtlasW * kAtlasH);
  stbtt_bakedchar chars[kCount];
  int ascent = 0;
  int lineHeight = 0;
};

Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& pPath, float pPixelHeight, std::string& pError) {
  // Everything is built in a fresh Impl and moved into place only at the end, so a failed load
  // leaves a face loaded earlier as it was.
  auto impl = std::make_unique<Impl>();
  std::ifstream in(pPath, std::ios::binary);
  if (!in) {
    pError = "cannot read the font " + pPath;
    return false;
  }
  impl->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (impl->file.empty() || stbtt_GetFontOffsetForIndex(impl->file.data(), 0) < 0 ||
      !stbtt_InitFont(&info, impl->file.data(), stbtt_GetFontOffsetForIndex(impl->file.data(), 0))) {
    pError = pPath + " is not a TrueType font";
    return false;
  }
  // stb returns a positive row number when every glyph fitted, a negative count when only some did
  // and 0 when none did, hence the test for <= 0.
  if (stbtt_BakeFontBitmap(impl->file.data(), 0, pPixelHeight, impl->atlas.data(), kAtlasW, kAtlasH, kFirst, kCount,
                           impl->chars) <= 0) {
    pError = "the font " + pPath + " does not fit its atlas at " + std::to_string(pPixelHeight) + " pixels";
    return false;
  }
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  float scale = stbtt_ScaleForPixelHeight(&info, pPixelHeight);
  impl->ascent = static_cast<int>(ascent * scale + 0.5f);
  // The descent is negative, so subtracting it gives the full height. With ascent 1900 and descent
  // -500 at 13 pixels, the scale is 13 / 2400, the ascent 10 and the line height 13. The font's
  // line gap is not counted.
  impl->lineHeight = static_cast<int>((ascent - descent) * scale + 0.5f);
  mImpl = std::move(impl);
  return true;
}

bool Font::IsLoaded() const { return mImpl != nullptr; }
int Font::Ascent() const { return mImpl ? mImpl->ascent : 0; }
int Font::LineHeight() const { return mImpl ? mImpl->lineHeight : 0; }

namespace {
// The cast keeps bytes above 127 from turning negative. Text is taken byte by byte, so a two-byte
// UTF-8 character becomes two question marks.
int Index(char c) {
  int i = static_cast<unsigned char>(c) - kFirst;
  return (i >= 0 && i < kCount) ? i : '?' - kFirst;
}
}  // namespace

int Font::Measure(const std::string& pText) const {
  if (!mImpl) return 0;
  float w = 0;
  // Advances are fractions of a pixel: they are summed first and rounded once, so that errors do
  // not add up over a long text.
  for (char c : pText) w += mImpl->chars[Index(c)].xadvance;
  return static_cast<int>(w + 0.5f);
}

void Font::Draw(Canvas& pCanvas, int pX, int pTop, const std::string& pText, Rgba pColour) const {
  if (!mImpl) return;
  float x = static_cast<float>(pX), y = static_cast<float>(pTop + mImpl->ascent);
  for (char c : pText) {
    stbtt_aligned_quad q;
    // This call also moves x on by the glyph's advance, and it snaps the quad to whole pixels, so
    // the atlas can be copied one to one below.
    stbtt_GetBakedQuad(mImpl->chars, kAtlasW, kAtlasH, Index(c), &x, &y, &q, 1);
    int x0 = static_cast<int>(q.x0), y0 = static_cast<int>(q.y0);
    // The quad gives atlas positions as fractions of its size; adding a half before the cast
    // brings back the exact column and row.
    int s0 = static_cast<int>(q.s0 * kAtlasW + 0.5f), t0 = static_cast<int>(q.t0 * kAtlasH + 0.5f);
    int w = static_cast<int>(q.x1 - q.x0), h = static_cast<int>(q.y1 - q.y0);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) pCanvas.Blend(x0 + i, y0 + j, pColour, mImpl->atlas[(t0 + j) * kAtlasW + s0 + i]);
  }
}

std::string FindPanelFont(std::string& pError) {
  std::vector<std::string> candidates;
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("ORHOST_FONT"); env && *env) candidates.emplace_back(env);
  candidates.emplace_back("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
  candidates.emplace_back("/usr/share/fonts/truetype/roboto/hinted/Roboto-Regular.ttf");
  candidates.emplace_back("/usr/share/fonts/truetype/croscore/Arimo-Regular.ttf");
  // Where no such folders exist (Windows): the face beside the program, then
  // the system's font folder, with Arial where Arimo stands in for it above.
  const std::string program = ORSDK2015::FBSystem::TheOne().ApplicationPath.GetData().str();
  if (!program.empty()) candidates.push_back(program + "/Roboto-Regular.ttf");
  const std::string system = ORSDK2015::host::SystemFontFolder();
  if (!system.empty())
    for (const char* face : {"/Roboto-Regular.ttf", "/arial.ttf"}) candidates.push_back(system + face);
  // The first file that opens wins. Whether it really is a font shows only in Load, which does not
  // come back here for the next candidate.
  for (const std::string& c : candidates)
    if (std::ifstream(c, std::ios::binary)) return c;
  pError = "no font for panels: set ORHOST_FONT to a .ttf file or install fonts-roboto";
  return "";
}

}  // namespace panels
}  // namespace orhost
