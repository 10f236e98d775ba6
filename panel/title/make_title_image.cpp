// Draws the device panel's title image: a crane's outline and the product's
// name on a dark strip. Run by the build; the picture is not kept in the tree.
// Usage: make_title_image OUT.png BOLD.ttf LIGHT.ttf
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 128;

struct Colour {
    float r, g, b;
};

constexpr Colour kTop{0.11f, 0.14f, 0.19f};
constexpr Colour kBottom{0.05f, 0.07f, 0.10f};
constexpr Colour kAmber{0.95f, 0.66f, 0.23f};
constexpr Colour kLight{0.92f, 0.94f, 0.96f};
constexpr Colour kGrey{0.58f, 0.63f, 0.69f};

class Picture {
public:
    Picture() : m_rgb(kWidth * kHeight * 3) {
        for (int y = 0; y < kHeight; ++y) {
            float t = float(y) / (kHeight - 1);
            Colour c{kTop.r + (kBottom.r - kTop.r) * t, kTop.g + (kBottom.g - kTop.g) * t,
                     kTop.b + (kBottom.b - kTop.b) * t};
            for (int x = 0; x < kWidth; ++x) Set(x, y, c, 1.0f);
        }
    }

    void Set(int x, int y, Colour c, float alpha) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0.0f) return;
        alpha = std::min(alpha, 1.0f);
        unsigned char* p = &m_rgb[(size_t(y) * kWidth + x) * 3];
        const float in[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) p[i] = (unsigned char)std::lround(p[i] * (1.0f - alpha) + in[i] * 255.0f * alpha);
    }

    // A round-capped stroke, its edge smoothed over one pixel.
    void Line(float x0, float y0, float x1, float y1, float width, Colour c) {
        int left = int(std::floor(std::min(x0, x1) - width)), right = int(std::ceil(std::max(x0, x1) + width));
        int top = int(std::floor(std::min(y0, y1) - width)), bottom = int(std::ceil(std::max(y0, y1) + width));
        float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                float px = x + 0.5f - x0, py = y + 0.5f - y0;
                float t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
                float d = std::hypot(px - t * dx, py - t * dy);
                Set(x, y, c, width / 2 + 0.5f - d);
            }
    }

    void Box(int x, int y, int w, int h, Colour c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, c, 1.0f);
    }

    // Text from a baseline; returns the pen's x after it.
    float Text(const stbtt_fontinfo& font, float pixels, float x, int baseline, const char* text, Colour c) {
        float scale = stbtt_ScaleForPixelHeight(&font, pixels);
        for (const char* s = text; *s; ++s) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, *s, &advance, &bearing);
            int w = 0, h = 0, ox = 0, oy = 0;
            unsigned char* glyph = stbtt_GetCodepointBitmap(&font, scale, scale, *s, &w, &h, &ox, &oy);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    Set(int(std::lround(x)) + ox + i, baseline + oy + j, c, glyph[j * w + i] / 255.0f);
            stbtt_FreeBitmap(glyph, nullptr);
            x += advance * scale;
            if (s[1]) x += scale * stbtt_GetCodepointKernAdvance(&font, s[0], s[1]);
        }
        return x;
    }

    bool Write(const char* path) const { return stbi_write_png(path, kWidth, kHeight, 3, m_rgb.data(), kWidth * 3); }

private:
    std::vector<unsigned char> m_rgb;
};

bool LoadFont(const char* path, std::vector<unsigned char>& bytes, stbtt_fontinfo& font) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font, bytes.data(), offset)) {
        std::fprintf(stderr, "make_title_image: cannot read the font %s\n", path);
        return false;
    }
    return true;
}

// A crane on its track: dolly, column, the arm tilted up, the camera head at its tip.
void DrawCrane(Picture& p) {
    p.Line(16, 112, 136, 112, 3, kGrey);  // track
    p.Box(40, 100, 40, 8, kGrey);         // dolly
    p.Line(60, 100, 60, 70, 6, kLight);   // column
    p.Line(36, 78, 128, 30, 5, kLight);   // arm, counterweight end low
    p.Box(26, 76, 14, 12, kLight);        // counterweight
    p.Line(128, 30, 128, 44, 3, kLight);  // head hanger
    p.Box(120, 44, 18, 12, kAmber);       // camera
    p.Line(138, 50, 146, 50, 4, kAmber);  // lens
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_title_image OUT.png BOLD.ttf LIGHT.ttf\n");
        return 2;
    }
    std::vector<unsigned char> boldBytes, lightBytes;
    stbtt_fontinfo bold, light;
    if (!LoadFont(argv[2], boldBytes, bold) || !LoadFont(argv[3], lightBytes, light)) return 1;

    Picture picture;
    DrawCrane(picture);
    float x = picture.Text(bold, 52, 172, 72, "VERIMAST", kAmber);
    picture.Text(light, 52, x + 14, 72, "TRACKER", kLight);
    picture.Text(light, 20, 174, 102, "camera crane tracking", kGrey);
    if (!picture.Write(argv[1])) {
        std::fprintf(stderr, "make_title_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
