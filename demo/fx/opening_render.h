// One frame of the opening's distortion: the 256 x 200 window between the
// panels, every pixel fetched from a displaced place of the picture.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kOpeningWindowLeft = 32;
constexpr int kOpeningWindowWidth = 256;

struct OpeningSources {
  const uint8_t* map;        // the 65534 cells of the smoothed HeightMap
  const uint8_t* picture;    // the picture, 256 bytes a row
  uint16_t lastPictureByte;  // reads past the stored pixels take this one
  const int8_t* shiftTable;  // the 1024 entries, entry k at k + 512
};

// The stored bytes of a picture block as the renderer reads them: every index
// at or past the end of the block reads the block's last byte (for a 256 x 256
// picture, 65534 and 65535 read 65533), so no index leaves the block. A block
// that stores nothing reads as colour 0.
OpeningSources PictureSources(const uint8_t* pixels, int32_t storedBytes);

// With s = sine and c = cosine of the frame, three map offsets wander on
// circles: oA = 256 c + s, oB = 257 s, oC = 256 (128 - c) + 128. For row r and
// column q (n = 256 r + q, all indices modulo 65536):
//   a, b, e = map cells oA + n, oB + n, oC + n
//   dy = ShiftTable[e - b], dx = ShiftTable[a - e]
//   surface[320 r + 32 + q] = picture[(r + dy) 256 + q + dx]
// surface is a 320 x 200 block; its columns 0..31 and 288..319 are not touched.
void RenderOpeningWindow(const OpeningSources& sources, int16_t sine, int16_t cosine,
                         uint8_t* surface);

}  // namespace demo
