#include "demo/fx/opening_render.h"

#include <algorithm>

#include "demo/fx/height_map.h"
#include "demo/fx/shift_table.h"
#include "demo/gfx/screen.h"

namespace demo {

namespace {

const uint8_t kNoPixel = 0;

}  // namespace

OpeningSources PictureSources(const uint8_t* pixels, int32_t storedBytes) {
  OpeningSources sources{};
  if (storedBytes <= 0) {
    sources.picture = &kNoPixel;
    sources.lastPictureByte = 0;
  } else {
    sources.picture = pixels;
    sources.lastPictureByte = uint16_t(std::min<int32_t>(storedBytes, 65536) - 1);
  }
  return sources;
}

void RenderOpeningWindow(const OpeningSources& sources, int16_t sine, int16_t cosine,
                         uint8_t* surface) {
  const uint8_t* map = sources.map;
  const uint8_t* picture = sources.picture;
  const uint16_t last = sources.lastPictureByte;
  const int8_t* shift = sources.shiftTable + kShiftTableMiddle;
  const uint16_t oA = uint16_t(256 * cosine + sine);
  const uint16_t oB = uint16_t(257 * sine);
  const uint16_t oC = uint16_t(256 * (128 - cosine) + 128);
  for (int r = 0; r < kScreenHeight; ++r) {
    uint8_t* out = surface + r * kScreenWidth + kOpeningWindowLeft;
    const uint16_t rowStart = uint16_t(r * 256);
    for (int q = 0; q < kOpeningWindowWidth; ++q) {
      const uint16_t n = uint16_t(rowStart + q);
      const int a = map[StoredCell(uint16_t(oA + n))];
      const int b = map[StoredCell(uint16_t(oB + n))];
      const int e = map[StoredCell(uint16_t(oC + n))];
      const int dy = shift[e - b];
      const int dx = shift[a - e];
      const uint16_t at = uint16_t((r + dy) * 256 + q + dx);
      out[q] = picture[std::min(at, last)];
    }
  }
}

}  // namespace demo
