// Titles and lines of text set in DejaVu with FreeType: glyph coverage is
// blended over the canvas, so the letters keep their anti-aliased edges when
// the palette is chosen.
#pragma once

#include <string_view>

#include "tools/mkdata/pictures/canvas.h"

namespace mkdata::art {

enum class Typeface { kTitle, kBody };

struct TextStyle {
  Typeface face = Typeface::kTitle;
  int pixel_size = 24;
  double tracking = 0;  // extra pixels between letters
  Rgb top{1, 1, 1};     // colour at the top of the letters ...
  Rgb bottom{1, 1, 1};  // ... graded to this at the baseline
  double shadow = 0.6;  // opacity of the soft dark shadow below
  Rgb shadow_colour{0, 0, 0.05};
  Rgb glow{};  // light added around the letters
  double glow_radius = 0;
};

// Width in pixels of the text as it would be drawn.
double TextWidth(std::string_view utf8, const TextStyle& style);

// Draws the text with its baseline at row baseline, centred on column centre.
// Throws std::runtime_error when the font cannot be loaded.
void DrawText(Canvas& canvas, std::string_view utf8, double centre, double baseline,
              const TextStyle& style);

}  // namespace mkdata::art
