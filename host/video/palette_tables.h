// What each of the 256 colour indices looks like in every output form, made
// once per DAC table instead of once per pixel: RGB for PNGs, a 32-bit pixel
// for the window's texture, and studio-range BT.601 Y, U, V for the encoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovek {

using DacTable = std::array<uint8_t, 768>;  // 6-bit values, as the DAC holds them

// A 6-bit DAC component as 8 bits: 63 becomes 255.
inline uint8_t DacTo8Bit(uint8_t value) {
  return uint8_t((value & 0x3F) * 255 / 63);
}

struct Yuv {
  uint8_t y, u, v;
};
// BT.601 studio range, as players expect of 4:2:0 video.
Yuv RgbToYuv(uint8_t r, uint8_t g, uint8_t b);

class PaletteTables {
 public:
  PaletteTables();
  // Rebuilds the tables when `dac` differs from the one they were made from;
  // true when it did.
  bool Update(const DacTable& dac);

  const DacTable& dac() const { return dac_; }
  const uint8_t* rgb(uint8_t index) const { return &rgb_[size_t(index) * 3]; }
  // 0xAARRGGBB with full alpha: the byte order of SDL's ARGB8888 and RGB888.
  const std::array<uint32_t, 256>& argb() const { return argb_; }
  const std::array<uint8_t, 256>& y() const { return y_; }
  const std::array<uint8_t, 256>& u() const { return u_; }
  const std::array<uint8_t, 256>& v() const { return v_; }
  uint64_t rebuilds() const { return rebuilds_; }

 private:
  void Build();

  DacTable dac_{};
  std::array<uint8_t, 768> rgb_{};
  std::array<uint32_t, 256> argb_{};
  std::array<uint8_t, 256> y_{}, u_{}, v_{};
  uint64_t rebuilds_ = 0;
};

}  // namespace tovek
