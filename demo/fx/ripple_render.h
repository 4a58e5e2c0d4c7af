// The ripples drawn on the 160 x 100 grid and shown doubled. Every cell looks up
// how far it lies from each wave's drop; a cell inside a wave's band takes that
// ring's mapping of the floor texture, a cell inside both bands the mean of the
// two mappings, and any other cell the still picture.
#pragma once

#include <cstdint>

#include "demo/fx/ripple_tables.h"
#include "demo/gfx/image_buffer.h"

namespace demo {

// What the scene allocates for the water; every block is the scene's own.
struct RippleWater {
  ImageBuffer picture;    // the floor, 256 texels to a row
  ImageBuffer baseImage;  // the still water, in the first 160 bytes of rows 0-99
  FarPtr distanceMaps[2];
  FarPtr ringTables[2];
};

// The floor's texels as the renderer reads them: a 16-bit index (row * 256 +
// column) past the stored pixels reads the last stored one, so a 256 x 256
// picture's two missing cells read as cell 65533. A picture without pixels
// reads as colour 0.
struct FloorTexture {
  const uint8_t* texels;
  uint16_t last;

  uint8_t At(uint16_t index) const { return texels[index > last ? last : index]; }
};
FloorTexture FloorOf(const ImageBuffer& picture);

// The texel that (U, V), in 1/256 texel, falls on: the texture wraps both ways.
inline uint16_t TexelIndex(int32_t u, int32_t v) {
  return uint16_t(((v >> 8) & 255) << 8 | ((u >> 8) & 255));
}

// The still water: every cell through the mapping of the two zoom base values.
void RenderBaseImage(const RippleWater& water);
// Builds the ring table of wave 1 (and of wave 2 when present) and draws the
// grid into the FrameBuffer's first 160 bytes of rows 0-99. Wave 2's distance
// map and ring table are not touched while it is absent.
void RenderRipples(const RippleWater& water, int16_t age1, int16_t age2, bool wave2Present);
// The grid of a 320-wide block on the whole screen, each cell as 2 x 2 pixels:
// 64000 bytes through the bus, no retrace wait.
void PresentDoubled(FarPtr block);

}  // namespace demo
