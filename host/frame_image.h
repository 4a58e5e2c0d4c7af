// Turning a machine refresh into RGB pictures: the 320 x 200 screen with its DAC
// colours, the 640 x 400 picture a monitor shows (graphics doubled, text drawn
// with the 8 x 16 font) and its 4:3 form.
#pragma once

#include <cstdint>
#include <vector>

#include "host/console_font.h"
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
constexpr int kAspectHeight = 480;  // 640 x 480: the 4:3 picture

// A 6-bit DAC component as 8 bits: 63 becomes 255.
inline uint8_t DacTo8Bit(uint8_t value) {
  return uint8_t((value & 0x3F) * 255 / 63);
}

// Mode 13h as it is: 320 x 200, one pixel each.
RgbImage RenderGraphicsScreen(const VideoFrame& frame);
// The monitor's picture, 640 x 400, into `out` (resized as needed). Text needs
// the font; without one, characters show as blocks.
void RenderScreen(const VideoFrame& frame, const ConsoleFont* font, RgbImage& out);
// 640 x 400 stretched to 640 x 480 with linear interpolation between rows.
void StretchToAspect(const RgbImage& screen, RgbImage& out);

}  // namespace tovek
