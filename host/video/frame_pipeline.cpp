/*
 * Keeps the last refresh as palette indices and converts it on request to RGB, 32-bit pixels or
 * 4:2:0 YUV. Take compares a refresh with the stored one and draws a changed text screen into
 * indices, so the converters merely look indices up in the palette tables. They read whatever Take
 * stored last, so Take has to come first.
 */
#include "host/video/frame_pipeline.h"

#include <algorithm>

#include "host/video/frame_image.h"

namespace tovek {
namespace {

// The attribute controller's default palette registers: which DAC entry each
// of the sixteen text colours shows (brown is entry 14h, the bright ones 38h-3Fh).
constexpr uint8_t kTextPaletteRegister[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

bool FramePipeline::Take(const VideoFrame& frame) {
  const bool graphics = frame.mode == VideoMode::kGraphics;
  // Runs before the comparison, so the tables follow the DAC even if the screen memory is
  // unchanged. A change to one DAC entry counts as a new picture, even if no pixel uses it.
  const bool dacChanged = palette_.Update(frame.dac);
  // Only what the mode shows counts: the other memory may hold anything.
  const bool same = taken_ && frame.mode == mode_ && !dacChanged &&
                    (graphics ? frame.pixels == pixels_ : frame.text == text_);
  if (same) return false;
  // Without this flag a first text refresh of zeros could pass for a repeat, as text_ starts out
  // zeroed.
  taken_ = true;
  mode_ = frame.mode;
  if (graphics) {
    pixels_ = frame.pixels;
  } else {
    text_ = frame.text;
    DrawText();
  }
  return true;
}

void FramePipeline::DrawText() {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t character = text_[size_t((row * 80 + column) * 2)];
      const uint8_t attribute = text_[size_t((row * 80 + column) * 2 + 1)];
      const uint8_t foreground = kTextPaletteRegister[attribute & 0x0F];
      // Bit 7 of the attribute is dropped, so 1Eh and 9Eh both show DAC entry 3Eh on 01h.
      const uint8_t background = kTextPaletteRegister[(attribute >> 4) & 0x07];
      for (int line = 0; line < 16; ++line) {
        // Without a font, characters show as blocks.
        const uint8_t bits =
            font_ ? font_->rows[size_t(character * 16 + line)]
                  : uint8_t(character != ' ' && character != 0 && line > 1 && line < 14 ? 0x7E : 0);
        uint8_t* out = textIndices_.data() + size_t((row * 16 + line) * 640 + column * 8);
        for (int x = 0; x < 8; ++x) out[x] = (bits << x) & 0x80 ? foreground : background;
      }
    }
  }
}

void FramePipeline::ToRgb(RgbImage& out) const {
  out.width = width();
  out.height = height();
  const size_t count = size_t(out.width * out.height);
  out.rgb.resize(count * 3);
  const uint8_t* in = indices();
  uint8_t* o = out.rgb.data();
  for (size_t i = 0; i < count; ++i, o += 3) {
    const uint8_t* c = palette_.rgb(in[i]);
    o[0] = c[0], o[1] = c[1], o[2] = c[2];
  }
}

// `pitch` counts pixels, so a pitch in bytes must be divided by 4 first. Pixels past width() in a
// row stay untouched.
void FramePipeline::ToArgb(uint32_t* out, int pitch) const {
  const auto& argb = palette_.argb();
  const uint8_t* in = indices();
  for (int y = 0; y < height(); ++y) {
    uint32_t* o = out + size_t(y) * size_t(pitch);
    const uint8_t* row = in + size_t(y * width());
    for (int x = 0; x < width(); ++x) o[x] = argb[row[x]];
  }
}

// The axes' sources must equal width() and height(). Indices become Y, U or V before scaling,
// since a mix of two indices would be an unrelated colour. A 640 x 400 target takes 256000 bytes
// of Y and 64000 each of U and V.
void FramePipeline::ToYuv420(const ScaleAxis& across, const ScaleAxis& down, uint8_t* out) {
  const size_t count = size_t(width() * height());
  const size_t full = size_t(across.target) * size_t(down.target);
  plane_.resize(count);
  const uint8_t* in = indices();
  const std::array<uint8_t, 256>* tables[] = {&palette_.y(), &palette_.u(), &palette_.v()};
  uint8_t* target = out;
  for (int p = 0; p < 3; ++p) {
    const std::array<uint8_t, 256>& table = *tables[p];
    for (size_t i = 0; i < count; ++i) plane_[i] = table[in[i]];
    if (p == 0) {
      ScalePlane(plane_.data(), across, down, target, scratch_);
      target += full;
    } else {
      ScalePlaneHalved(plane_.data(), across, down, target, scratch_);
      target += full / 4;
    }
  }
}

}  // namespace tovek
