// A machine refresh as an RGB picture: the 320 x 200 screen with its DAC
// colours, and the 640 x 400 picture a monitor shows (graphics doubled, text
// drawn with the 8 x 16 font).
#pragma once

#include <cstdint>
#include <vector>

#include "host/video/console_font.h"
#include "host/video/palette_tables.h"
#include "machine/frontend.h"

namespace tovek {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

constexpr int kGraphicsWidth = 320;  // mode 13h as it is
constexpr int kGraphicsHeight = 200;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 400;

// Mode 13h as it is: 320 x 200, one pixel each.
RgbImage RenderGraphicsScreen(const VideoFrame& frame);
// The monitor's picture, 640 x 400, into `out` (resized as needed). Text needs
// the font; without one, characters show as blocks.
void RenderScreen(const VideoFrame& frame, const ConsoleFont* font, RgbImage& out);

}  // namespace tovek
