// One machine refresh on its way to every output. The picture is kept as
// palette indices (mode 13h as it is, 320 x 200; text drawn with the 8 x 16
// font into 640 x 400) and turned into RGB, the window's 32-bit pixels or
// 4:2:0 YUV through tables made only when the DAC changes. A refresh whose
// picture and palette equal the previous one is told apart at once, so that
// nothing downstream is redone for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/video/console_font.h"
#include "host/video/palette_tables.h"
#include "host/video/plane_scaler.h"
#include "machine/frontend.h"

namespace tovek {

struct RgbImage;

class FramePipeline {
 public:
  explicit FramePipeline(const ConsoleFont* font) : font_(font) {}

  // Takes a refresh; false when it shows the same as the one taken before
  // (the outputs then stay as they were).
  bool Take(const VideoFrame& frame);

  bool graphics() const { return mode_ == VideoMode::kGraphics; }
  int width() const { return graphics() ? 320 : 640; }
  int height() const { return graphics() ? 200 : 400; }
  // width() x height() palette indices.
  const uint8_t* indices() const { return graphics() ? pixels_.data() : textIndices_.data(); }
  const PaletteTables& palette() const { return palette_; }

  void ToRgb(RgbImage& out) const;
  // 0xAARRGGBB pixels, `pitch` pixels a row.
  void ToArgb(uint32_t* out, int pitch) const;
  // Planar 4:2:0 at across.target x down.target (both even): Y, then U, then
  // V, the chroma averaged over 2 x 2 pixels of the scaled picture.
  void ToYuv420(const ScaleAxis& across, const ScaleAxis& down, uint8_t* out);

 private:
  void DrawText();

  const ConsoleFont* font_;
  bool taken_ = false;
  VideoMode mode_ = VideoMode::kText;
  std::array<uint8_t, 64000> pixels_{};
  std::array<uint8_t, 4000> text_{};
  PaletteTables palette_;
  std::vector<uint8_t> textIndices_ = std::vector<uint8_t>(640 * 400);
  std::vector<uint8_t> plane_, scratch_;
};

}  // namespace tovek
