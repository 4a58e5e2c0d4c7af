/*
 * Turns a line of UTF-8 into a coverage map and paints it on a canvas as glow, shadow and then
 * graded letters. Layout walks the glyphs for both measuring and rendering, so the width used for
 * centring agrees with where the pixels land. Render gathers the glyph bitmaps into one map, and
 * Blur softens copies of it for the two soft layers. The FreeType faces are shared between calls
 * and carry the current pixel size, so a face must be sized before it is laid out.
 */
#include "tools/mkdata/pictures/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkdata::art {
namespace {

struct Library {
  FT_Library library = nullptr;
  FT_Face title = nullptr;
  FT_Face body = nullptr;
  Library() {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot start");
    title = Load("DejaVuSans-Bold.ttf");
    body = Load("DejaVuSans.ttf");
  }
  // Faces go before the library: FT_Done_FreeType also destroys the faces still open, which would
  // leave these handles dangling.
  ~Library() {
    FT_Done_Face(title);
    FT_Done_Face(body);
    FT_Done_FreeType(library);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Face Load(const char* file) {
    const std::string path = std::string(TOVEK_FONT_DIR) + "/" + file;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      throw std::runtime_error("cannot load the font " + path);
    }
    return face;
  }
};

// The fonts load on the first call; if that throws, the next call tries again. The size is set
// every time because styles of different sizes share a face.
FT_Face Face(const TextStyle& style) {
  static Library fonts;
  FT_Face face = style.face == Typeface::kTitle ? fonts.title : fonts.body;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixel_size));
  return face;
}

// The lead byte tells how many continuation bytes follow, each adding six bits: 0xC3 0xA9 gives 3,
// then 3 << 6 | 0x29 = 0xE9. A sequence cut short by the end of the text yields the bits read so
// far.
std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    ++i;
    while (extra-- > 0 && i < s.size()) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    out.push_back(c);
  }
  return out;
}

// Coverage of the whole line, 0 .. 1, in a box from the pen's start.
struct Coverage {
  int width = 0, height = 0, ascent = 0;
  std::vector<double> alpha;
  // Reads outside the box give zero, which lets Blur sample past the borders.
  double At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return alpha[size_t(y) * size_t(width) + size_t(x)];
  }
};

// FreeType counts in 1/64 pixel, so an advance of 832 moves the pen 13 pixels. The next load
// overwrites the glyph slot, so visit must use the bitmap before it returns.
template <typename Visit>
double Layout(FT_Face face, std::string_view utf8, double tracking, Visit visit) {
  double pen = 0;
  FT_UInt previous = 0;
  for (char32_t c : Decode(utf8)) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (previous != 0 && glyph != 0) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0)
        pen += static_cast<double>(kern.x) / 64.0;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    visit(face->glyph, pen);
    pen += static_cast<double>(face->glyph->advance.x) / 64.0 + tracking;
    previous = glyph;
  }
  // Tracking was added after the last glyph too; three letters have only two gaps.
  return pen - tracking;
}

Coverage Render(std::string_view utf8, const TextStyle& style) {
  FT_Face face = Face(style);
  const double width = Layout(face, utf8, style.tracking, [](FT_GlyphSlot, double) {});
  Coverage cov;
  // The margin leaves room for overhang, glow and shadow, and DrawText subtracts the same amount.
  // Size 30 gives a baseline at row 60 of 120.
  const int margin = style.pixel_size;
  cov.ascent = style.pixel_size + margin;
  cov.width = static_cast<int>(std::ceil(width)) + 2 * margin;
  cov.height = 2 * style.pixel_size + 2 * margin;
  cov.alpha.assign(size_t(cov.width) * size_t(cov.height), 0);
  Layout(face, utf8, style.tracking, [&](FT_GlyphSlot slot, double pen) {
    const FT_Bitmap& bm = slot->bitmap;
    const int left = margin + static_cast<int>(std::lround(pen)) + slot->bitmap_left;
    const int top = cov.ascent - slot->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r) {
      for (unsigned c = 0; c < bm.width; ++c) {
        const int x = left + int(c), y = top + int(r);
        if (x < 0 || y < 0 || x >= cov.width || y >= cov.height) continue;
        double& a = cov.alpha[size_t(y) * size_t(cov.width) + size_t(x)];
        // Neighbouring glyphs may overlap, so their sum is capped at full coverage.
        a = std::min(1.0, a + bm.buffer[r * static_cast<unsigned>(bm.pitch) + c] / 255.0);
      }
    }
  });
  return cov;
}

// A Gaussian split into a row pass into tmp and a column pass into out, which costs far less than
// a square kernel. Radius 4 reaches 8 texels each way, 17 weights in all, scaled to sum to 1. The
// radius must be above zero, as it divides.
Coverage Blur(const Coverage& in, double radius) {
  Coverage out = in;
  const int reach = std::max(1, static_cast<int>(std::ceil(radius * 2)));
  std::vector<double> kernel;
  double total = 0;
  for (int i = -reach; i <= reach; ++i) {
    kernel.push_back(std::exp(-(i * i) / (2 * radius * radius)));
    total += kernel.back();
  }
  for (double& k : kernel) k /= total;
  Coverage tmp = in;
  for (int pass = 0; pass < 2; ++pass) {
    const Coverage& src = pass == 0 ? in : tmp;
    Coverage& dst = pass == 0 ? tmp : out;
    for (int y = 0; y < in.height; ++y) {
      for (int x = 0; x < in.width; ++x) {
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) {
          sum += kernel[size_t(i + reach)] * (pass == 0 ? src.At(x + i, y) : src.At(x, y + i));
        }
        dst.alpha[size_t(y) * size_t(in.width) + size_t(x)] = sum;
      }
    }
  }
  return out;
}

}  // namespace

double TextWidth(std::string_view utf8, const TextStyle& style) {
  return Layout(Face(style), utf8, style.tracking, [](FT_GlyphSlot, double) {});
}

void DrawText(Canvas& canvas, std::string_view utf8, double centre, double baseline,
              const TextStyle& style) {
  const Coverage cov = Render(utf8, style);
  const int margin = style.pixel_size;
  const int left = static_cast<int>(std::lround(centre - TextWidth(utf8, style) / 2)) - margin;
  const int top = static_cast<int>(std::lround(baseline)) - cov.ascent;
  const double cap = style.pixel_size * 0.75;
  if (style.glow_radius > 0) {
    const Coverage glow = Blur(cov, style.glow_radius);
    for (int y = 0; y < cov.height; ++y)
      for (int x = 0; x < cov.width; ++x) canvas.Add(left + x, top + y, style.glow * glow.At(x, y));
  }
  if (style.shadow > 0) {
    const Coverage shade = Blur(cov, std::max(1.0, style.pixel_size / 14.0));
    const int off = std::max(1, style.pixel_size / 16);
    for (int y = 0; y < cov.height; ++y)
      for (int x = 0; x < cov.width; ++x)
        canvas.Blend(left + x + off, top + y + off, style.shadow_colour,
                     style.shadow * std::min(1.0, 1.5 * shade.At(x, y)));
  }
  for (int y = 0; y < cov.height; ++y) {
    // At size 24 the grade runs from row 30 to the baseline at row 48, so row 39 is half way;
    // descenders keep the bottom colour.
    const double t = Clamp01((y - (cov.ascent - cap)) / cap);
    const Rgb colour = Mix(style.top, style.bottom, t);
    for (int x = 0; x < cov.width; ++x) canvas.Blend(left + x, top + y, colour, cov.At(x, y));
  }
}

}  // namespace mkdata::art
