/*
 * Draws one distorted frame by turning differences between three moving samples of the height map
 * into a displacement for each pixel. PictureSources prepares the picture pointer and its read
 * limit once; RenderOpeningWindow then works out three map positions per row and hands them to
 * RenderRow. The row loop is compiled for two kinds of map access, so the choice between them is
 * made per row and not per pixel.
 */
#include "demo/fx/opening_render.h"

#include <algorithm>

#include "demo/fx/height_map.h"
#include "demo/fx/shift_table.h"
#include "demo/gfx/screen.h"

namespace demo {

namespace {

// Has static storage, so the pointer handed out for an empty picture stays valid after
// PictureSources returns.
const uint8_t kNoPixel = 0;

// A row's 256 cells of one map offset: read straight from the map when the
// run neither wraps nor reaches the folded cells, as almost every run does;
// through the 16-bit index and its fold otherwise.
constexpr uint16_t kLastPlainRunStart = kLastStoredCell - (kOpeningWindowWidth - 1);

struct PlainRun {
  const uint8_t* cells;
  int operator[](int q) const { return cells[q]; }
};

// Wraps and folds the index for each cell, so a run may start anywhere in the 16-bit range.
struct FoldedRun {
  const uint8_t* map;
  uint16_t start;
  int operator[](int q) const { return map[StoredCell(uint16_t(start + q))]; }
};

template <typename Run>
inline void RenderRow(Run cellA, Run cellB, Run cellC, const int8_t* shift, const uint8_t* picture,
                      uint16_t last, uint16_t rowStart, uint8_t* out) {
  for (int q = 0; q < kOpeningWindowWidth; ++q) {
    const int a = cellA[q];
    const int b = cellB[q];
    const int e = cellC[q];
    // Two byte cells differ by -255 to 255, so both lookups stay inside the table as long as shift
    // points at its middle entry.
    const int dy = shift[e - b];
    const int dx = shift[a - e];
    // (r + dy) * 256 + q + dx, modulo 65536
    const uint16_t at = uint16_t(rowStart + dy * 256 + q + dx);
    // The wrapped index can still exceed a short picture, hence the clamp to its last byte.
    out[q] = picture[std::min(at, last)];
  }
}

}  // namespace

OpeningSources PictureSources(const uint8_t* pixels, int32_t storedBytes) {
  // The map and shift table pointers start out null; the caller must set them before rendering.
  OpeningSources sources{};
  if (storedBytes <= 0) {
    sources.picture = &kNoPixel;
    sources.lastPictureByte = 0;
  } else {
    sources.picture = pixels;
    // The cap at 65536 keeps the last index at 65535 or below, which fits 16 bits.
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
  // Negative offsets wrap through the cast: a sine of -1 makes oB -257, stored as 65279.
  const uint16_t oA = uint16_t(256 * cosine + sine);
  const uint16_t oB = uint16_t(257 * sine);
  const uint16_t oC = uint16_t(256 * (128 - cosine) + 128);
  for (int r = 0; r < kScreenHeight; ++r) {
    uint8_t* out = surface + r * kScreenWidth + kOpeningWindowLeft;
    const uint16_t rowStart = uint16_t(r * 256);
    const uint16_t startA = uint16_t(oA + rowStart);
    const uint16_t startB = uint16_t(oB + rowStart);
    const uint16_t startC = uint16_t(oC + rowStart);
    // A run starting at 65278 ends on cell 65533, the last stored one; from 65279 on it needs the
    // fold. One such start sends the whole row the folded way, because RenderRow takes a single
    // run type.
    if (startA <= kLastPlainRunStart && startB <= kLastPlainRunStart &&
        startC <= kLastPlainRunStart) {
      RenderRow(PlainRun{map + startA}, PlainRun{map + startB}, PlainRun{map + startC}, shift,
                picture, last, rowStart, out);
    } else {
      RenderRow(FoldedRun{map, startA}, FoldedRun{map, startB}, FoldedRun{map, startC}, shift,
                picture, last, rowStart, out);
    }
  }
}

}  // namespace demo
