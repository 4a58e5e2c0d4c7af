/*
 * Turns a DAC table into per-index RGB, ARGB and YUV tables, rebuilt when Update sees a different
 * table.
 */
#include "host/video/palette_tables.h"

#include <cstddef>

namespace tovek {

Yuv RgbToYuv(uint8_t r, uint8_t g, uint8_t b) {
  // Fixed point in 1/256ths, with 128 added to round: white gives Y = 56228 / 256 + 16 = 235,
  // black 16.
  return {uint8_t((66 * r + 129 * g + 25 * b + 128) / 256 + 16),
          uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128),
          uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128)};
}

PaletteTables::PaletteTables() {
  // Makes the tables match the zeroed dac_, so Update can return false for an equal first table.
  Build();
}

bool PaletteTables::Update(const DacTable& dac) {
  if (dac == dac_) return false;
  dac_ = dac;
  Build();
  ++rebuilds_;
  return true;
}

void PaletteTables::Build() {
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t r = DacTo8Bit(dac_[i * 3]), g = DacTo8Bit(dac_[i * 3 + 1]),
                  b = DacTo8Bit(dac_[i * 3 + 2]);
    rgb_[i * 3] = r;
    rgb_[i * 3 + 1] = g;
    rgb_[i * 3 + 2] = b;
    argb_[i] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    const Yuv yuv = RgbToYuv(r, g, b);
    y_[i] = yuv.y;
    u_[i] = yuv.u;
    v_[i] = yuv.v;
  }
}

}  // namespace tovek
