// Plain stand-ins for the pictures until their art is made: a diagonal
// gradient over a grey palette, so every consecutive run of entries is a
// dark-to-bright ramp and every scene has something to index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mkdata/image.h"

namespace mkdata::placeholder {

inline Image Gradient(int width, int height, int first_index, int index_count) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int step = (x + y) * index_count / (width + height);
      image.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(first_index + step);
    }
  }
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c)
      image.palette[static_cast<size_t>(3 * i + c)] = static_cast<uint8_t>(i);
  }
  return image;
}

// The opening panel's ten colours, shared by the panel and the opening picture.
inline void SetPanelColours(Image& image) {
  for (int i = 0; i < 10; ++i) {
    image.palette[static_cast<size_t>(3 * i + 0)] = static_cast<uint8_t>(8 * i);
    image.palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(10 * i);
    image.palette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(40 + 20 * i);
  }
}

}  // namespace mkdata::placeholder
