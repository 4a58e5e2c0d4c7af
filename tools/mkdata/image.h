// A picture as the data build makes it: 8-bit indexed pixels, row after row,
// and its palette of 256 (red, green, blue) entries with 8-bit components.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdata {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height bytes
  std::array<uint8_t, 768> palette{};
};

}  // namespace mkdata
