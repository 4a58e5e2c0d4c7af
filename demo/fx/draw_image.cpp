/*
 * Works out the visible columns and rows first, then copies row by row until the stored bytes run
 * out.
 */
#include "demo/fx/draw_image.h"

#include <algorithm>

#include "demo/gfx/copies.h"
#include "demo/gfx/far_offset.h"
#include "demo/gfx/screen.h"

namespace demo {

void DrawImage(int16_t x, int16_t y, const ImageBuffer& image) {
  if (x >= kScreenWidth) return;
  const int32_t width = image.width;
  const int32_t skipColumns = x < 0 ? -int32_t(x) : 0;
  // With width 50, x = -10 leaves 40 bytes and x = 300 leaves 20.
  const int32_t rowBytes = std::min(width, int32_t(kScreenWidth) - x) - skipColumns;
  if (rowBytes <= 0) return;
  const int32_t endRow = std::min(int32_t(image.height) + y, int32_t(kScreenHeight));
  const int32_t stored = std::max<int32_t>(ImageBlockBytes(image.width, image.height), 0);
  for (int32_t row = std::max<int32_t>(y, 0); row < endRow; ++row) {
    // A block of more than 65534 bytes' worth of picture stores only its start.
    const int64_t from = int64_t(row - y) * width + skipColumns;
    const int64_t n = std::min<int64_t>(rowBytes, stored - from);
    // Later rows start farther into the block, so they have no stored bytes either.
    if (n <= 0) break;
    // At most 199 * 320 + 319 = 63999, which fits 16 bits.
    const uint16_t to = uint16_t(row * kScreenWidth + x + skipColumns);
    CopyBytes(Advance(DrawSurface, to), Advance(image.pixels, uint32_t(from)), uint16_t(n));
  }
}

}  // namespace demo
