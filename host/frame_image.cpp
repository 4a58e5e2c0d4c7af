/*
 * Turns a captured video frame into RGB bytes, three to a pixel and without padding between rows.
 * RenderScreen draws either mode at the full screen size, text through the font and graphics by
 * doubling each pixel, while RenderGraphicsScreen keeps 320 x 200. StretchToAspect is a separate
 * step on a finished picture. Colours are looked up in the DAC entries stored with the frame.
 */
#include "host/frame_image.h"

#include <algorithm>

namespace tovek {
namespace {

// The attribute controller's default palette registers: which DAC entry each
// of the sixteen text colours shows (brown is entry 14h, the bright ones 38h-3Fh).
constexpr uint8_t kTextPaletteRegister[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

void Put(uint8_t* pixel, const VideoFrame& frame, uint8_t index) {
  // Each DAC entry is three bytes, so entry 14h starts at byte 60.
  const uint8_t* dac = frame.dac.data() + index * 3;
  pixel[0] = DacTo8Bit(dac[0]);
  pixel[1] = DacTo8Bit(dac[1]);
  pixel[2] = DacTo8Bit(dac[2]);
}

void RenderText(const VideoFrame& frame, const ConsoleFont* font, RgbImage& out) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // A cell is a character byte followed by its attribute: row 1, column 2 is cell 82, at bytes
      // 164 and 165.
      uint8_t character = frame.text[size_t((row * 80 + column) * 2)];
      uint8_t attribute = frame.text[size_t((row * 80 + column) * 2 + 1)];
      uint8_t foreground = kTextPaletteRegister[attribute & 0x0F];
      // Three bits only, so the attribute's top bit has no effect. Attribute 1Eh gives background
      // register 1 (01h) and foreground register 14 (3Eh).
      uint8_t background = kTextPaletteRegister[(attribute >> 4) & 0x07];
      for (int line = 0; line < 16; ++line) {
        uint8_t bits =
            font ? font->rows[size_t(character * 16 + line)]
                 : uint8_t(character != ' ' && character != 0 && line > 1 && line < 14 ? 0x7E : 0);
        uint8_t* pixel =
            out.rgb.data() + size_t(((row * 16 + line) * kScreenWidth + column * 8) * 3);
        for (int x = 0; x < 8; ++x, pixel += 3) {
          // The highest bit is the leftmost pixel.
          Put(pixel, frame, (bits << x) & 0x80 ? foreground : background);
        }
      }
    }
  }
}

}  // namespace

RgbImage RenderGraphicsScreen(const VideoFrame& frame) {
  RgbImage image{320, 200, std::vector<uint8_t>(320 * 200 * 3)};
  // The image is sized for 64000 pixels, so the frame must not hold more.
  for (size_t i = 0; i < frame.pixels.size(); ++i) Put(&image.rgb[i * 3], frame, frame.pixels[i]);
  return image;
}

void RenderScreen(const VideoFrame& frame, const ConsoleFont* font, RgbImage& out) {
  out.width = kScreenWidth;
  out.height = kScreenHeight;
  out.rgb.resize(size_t(kScreenWidth * kScreenHeight * 3));
  if (frame.mode == VideoMode::kText) {
    RenderText(frame, font, out);
    return;
  }
  for (int y = 0; y < 200; ++y) {
    uint8_t* top = out.rgb.data() + size_t(y * 2 * kScreenWidth * 3);
    for (int x = 0; x < 320; ++x) {
      // Each source pixel fills a 2 x 2 square: it is set once, copied to its right, and the
      // finished row is then copied to the one below. The doubled 320 columns fill a row only if
      // kScreenWidth is 640.
      Put(top + x * 6, frame, frame.pixels[size_t(y * 320 + x)]);
      std::copy_n(top + x * 6, 3, top + x * 6 + 3);
    }
    std::copy_n(top, kScreenWidth * 3, top + kScreenWidth * 3);
  }
}

// Makes the picture a fifth taller, 400 rows becoming 480, by blending neighbouring rows. The
// output must be another object than the input, as it is resized before the input is read.
void StretchToAspect(const RgbImage& screen, RgbImage& out) {
  out.width = screen.width;
  out.height = screen.height * 6 / 5;
  out.rgb.resize(size_t(out.width * out.height * 3));
  size_t rowBytes = size_t(screen.width * 3);
  for (int y = 0; y < out.height; ++y) {
    // Sample at the output row's centre, in source rows, in 1/256ths.
    int source = ((2 * y + 1) * screen.height * 256 / (2 * out.height)) - 128;
    // The outermost centres fall outside the source: from 400 to 480 rows, row 0 gives 106 - 128 =
    // -22, which becomes 0.
    source = std::clamp(source, 0, (screen.height - 1) * 256);
    // Output row 1 gives 320 - 128 = 192, that is source row 0 with a weight of 192/256 for row 1.
    int above = source >> 8, weight = source & 0xFF;
    int below = std::min(above + 1, screen.height - 1);
    const uint8_t* a = screen.rgb.data() + size_t(above) * rowBytes;
    const uint8_t* b = screen.rgb.data() + size_t(below) * rowBytes;
    uint8_t* o = out.rgb.data() + size_t(y) * rowBytes;
    // The weights add up to 256 and 128 rounds to nearest, so the result stays within 255.
    for (size_t i = 0; i < rowBytes; ++i)
      o[i] = uint8_t((a[i] * (256 - weight) + b[i] * weight + 128) >> 8);
  }
}

}  // namespace tovek
