/*
 * Keeps a picture as one block of RGBA bytes and draws filled areas, frames, triangles, scaled
 * pictures and lines into it. After the constructor has laid down the background, each primitive
 * works out which pixels it covers and hands them one by one to Blend, the one place that mixes
 * colours and tests the clip. The clip rectangle is state shared by all the primitives, and it is
 * held inside the picture, so a pixel that passes it also has a valid place in the buffer.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using ORSDK2015::FBRegionRect;

namespace orhost {
namespace panels {

namespace {
// Rectangles that do not meet give a size of 0, not a negative one: x 0..10 against x 20..25 gives
// x0 = 20, x1 = 10 and a width of 0, so loops over the result do nothing.
FBRegionRect Intersect(const FBRegionRect& a, const FBRegionRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

// Negative sizes count as 0. The pixel buffer is sized from mWidth and mHeight, which must
// therefore stay declared before mPixels in the class.
Canvas::Canvas(int pWidth, int pHeight, Rgba pBackground)
    : mWidth(std::max(0, pWidth)),
      mHeight(std::max(0, pHeight)),
      mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4) {
  ResetClip();
  for (std::size_t i = 0; i < mPixels.size(); i += 4) {
    mPixels[i] = pBackground.r;
    mPixels[i + 1] = pBackground.g;
    mPixels[i + 2] = pBackground.b;
    mPixels[i + 3] = pBackground.a;
  }
}

Rgba Canvas::At(int pX, int pY) const {
  if (pX < 0 || pY < 0 || pX >= mWidth || pY >= mHeight) return {0, 0, 0, 0};
  const std::uint8_t* p = &mPixels[(static_cast<std::size_t>(pY) * mWidth + pX) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A new clip replaces the old one and does not nest in it. Cutting it to the picture is what lets
// Blend index the buffer without a bounds test of its own.
void Canvas::SetClip(const FBRegionRect& pClip) { mClip = Intersect(pClip, {0, 0, mWidth, mHeight}); }
void Canvas::ResetClip() { mClip = {0, 0, mWidth, mHeight}; }

void Canvas::Blend(int pX, int pY, Rgba c, int pCoverage) {
  if (!mClip.Contains(pX, pY)) return;
  // Coverage scales the colour's own alpha. An opaque red of 200 at coverage 128 over a red of 100
  // gives a = 128 and (200 * 128 + 100 * 127) / 255 = 150.
  int a = c.a * std::clamp(pCoverage, 0, 255) / 255;
  if (a == 0) return;
  std::uint8_t* p = &mPixels[(static_cast<std::size_t>(pY) * mWidth + pX) * 4];
  p[0] = static_cast<std::uint8_t>((c.r * a + p[0] * (255 - a)) / 255);
  p[1] = static_cast<std::uint8_t>((c.g * a + p[1] * (255 - a)) / 255);
  p[2] = static_cast<std::uint8_t>((c.b * a + p[2] * (255 - a)) / 255);
  p[3] = static_cast<std::uint8_t>(std::min(255, p[3] + a));
}

void Canvas::Fill(const FBRegionRect& pRect, Rgba pColour) {
  FBRegionRect r = Intersect(pRect, mClip);
  for (int y = r.y; y < r.Bottom(); ++y)
    for (int x = r.x; x < r.Right(); ++x) Blend(x, y, pColour);
}

void Canvas::Frame(const FBRegionRect& pRect, int pWidth, Rgba pTopLeft, Rgba pBottomRight, float pRadius) {
  // Opposite sides may at most meet in the middle. A rectangle one pixel wide or high gets w = 0
  // and so no frame at all.
  int w = std::min({pWidth, pRect.w / 2, pRect.h / 2});
  float radius = std::min({pRadius, pRect.w / 2.0f, pRect.h / 2.0f});
  if (w <= 0) return;
  // Every pixel of the band between the outer rounded rectangle and the one
  // w pixels inside it; the top and left half takes the first colour.
  auto outside = [&](float px, float py, float inset) {
    // The inner outline's radius shrinks by the inset, which keeps both arcs on the same centre
    // and the band equally thick round the corner.
    float r = std::max(0.0f, radius - inset);
    float x0 = pRect.x + inset + r, x1 = pRect.Right() - inset - r;
    float y0 = pRect.y + inset + r, y1 = pRect.Bottom() - inset - r;
    float dx = px < x0 ? x0 - px : (px > x1 ? px - x1 : 0.0f);
    float dy = py < y0 ? y0 - py : (py > y1 ? py - y1 : 0.0f);
    // Only a point beyond the straight part in both directions lies in a corner, where the
    // distance to the arc's centre decides; elsewhere the plain edges do.
    if (dx > 0 && dy > 0) return dx * dx + dy * dy > r * r;
    return px < pRect.x + inset || px > pRect.Right() - inset || py < pRect.y + inset || py > pRect.Bottom() - inset;
  };
  for (int y = pRect.y; y < pRect.Bottom(); ++y)
    for (int x = pRect.x; x < pRect.Right(); ++x) {
      // A coarse test that skips the middle of the rectangle early; the exact one on the pixel's
      // centre follows.
      bool band = (x < pRect.x + w + radius || x >= pRect.Right() - w - radius || y < pRect.y + w + radius ||
                   y >= pRect.Bottom() - w - radius);
      if (!band) continue;
      float px = x + 0.5f, py = y + 0.5f;
      if (outside(px, py, 0.0f) || !outside(px, py, static_cast<float>(w))) continue;
      // The nearer of the top and left edges against the nearer of the bottom
      // and right ones: the colours meet on 45-degree mitres in the corners,
      // not on the long diagonal, which would step across a long flat edge.
      int nearTopLeft = std::min(x - pRect.x, y - pRect.y);
      int nearBottomRight = std::min(pRect.Right() - 1 - x, pRect.Bottom() - 1 - y);
      bool topLeft = nearTopLeft <= nearBottomRight;
      Blend(x, y, topLeft ? pTopLeft : pBottomRight);
    }
}

void Canvas::Triangle(float pX0, float pY0, float pX1, float pY1, float pX2, float pY2, Rgba pColour) {
  int x0 = static_cast<int>(std::floor(std::min({pX0, pX1, pX2})));
  int x1 = static_cast<int>(std::ceil(std::max({pX0, pX1, pX2})));
  int y0 = static_cast<int>(std::floor(std::min({pY0, pY1, pY2})));
  int y1 = static_cast<int>(std::ceil(std::max({pY0, pY1, pY2})));
  auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  float area = edge(pX0, pY0, pX1, pY1, pX2, pY2);
  if (area == 0.0f) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // Dividing by the signed area makes the three weights positive inside the triangle whichever
      // way round its corners are given.
      float w0 = edge(pX1, pY1, pX2, pY2, px, py) / area;
      float w1 = edge(pX2, pY2, pX0, pY0, px, py) / area;
      float w2 = edge(pX0, pY0, pX1, pY1, px, py) / area;
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) Blend(x, y, pColour);
    }
}

void Canvas::Picture(const FBRegionRect& pRect, const std::uint8_t* pRgba, int pWidth, int pHeight) {
  if (!pRgba || pWidth <= 0 || pHeight <= 0 || pRect.w <= 0 || pRect.h <= 0) return;
  // The tighter side sets the scale: 200 by 100 in a 50 by 50 rectangle gives 0.25, so 50 by 25
  // pixels, starting 12 rows down.
  double scale = std::min(static_cast<double>(pRect.w) / pWidth, static_cast<double>(pRect.h) / pHeight);
  int w = std::max(1, static_cast<int>(pWidth * scale)), h = std::max(1, static_cast<int>(pHeight * scale));
  int ox = pRect.x + (pRect.w - w) / 2, oy = pRect.y + (pRect.h - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The source pixel under this one's centre.
      int sx = std::min(pWidth - 1, static_cast<int>((x + 0.5) / scale));
      int sy = std::min(pHeight - 1, static_cast<int>((y + 0.5) / scale));
      const std::uint8_t* s = &pRgba[(static_cast<std::size_t>(sy) * pWidth + sx) * 4];
      // The source's alpha goes in as coverage, so transparent parts let the panel show through.
      Blend(ox + x, oy + y, {s[0], s[1], s[2], 255}, s[3]);
    }
}

void Canvas::Line(int pX0, int pY0, int pX1, int pY1, Rgba pColour) {
  int dx = std::abs(pX1 - pX0), dy = -std::abs(pY1 - pY0);
  int sx = pX0 < pX1 ? 1 : -1, sy = pY0 < pY1 ? 1 : -1;
  // Bresenham's method with dy kept negative; one step may move along both axes. From (0,0) to
  // (3,1) it draws (0,0), (1,0), (2,1) and (3,1).
  int err = dx + dy;
  for (;;) {
    Blend(pX0, pY0, pColour);
    if (pX0 == pX1 && pY0 == pY1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      pX0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      pY0 += sy;
    }
  }
}

}  // namespace panels
}  // namespace orhost
