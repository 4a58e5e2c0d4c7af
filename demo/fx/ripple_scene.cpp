#include "demo/fx/ripple_scene.h"

#include "demo/fx/random_number.h"
#include "demo/fx/ripple_render.h"
#include "demo/gfx/fades.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/shared_images.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/far_block.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/frame_timer.h"
#include "demo/runtime/music.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

constexpr int16_t kMaxFrames = 400;
constexpr int16_t kEndPosition = 0x1200;
// A wave older than this has died out: its source drops again.
constexpr int16_t kLastAge = 150;
// Wave 1's first drop comes at once, wave 2's after this many frames, from the
// centre.
constexpr int16_t kFirstAge1 = 2000;
constexpr int16_t kFirstAge2 = -90;
constexpr int16_t kFadeSteps = 50;

// A random place on the grid, column first.
void DropAt(FarPtr map) {
  const int32_t x = int32_t(RandomNumber()) * kGridWidth / 32768;
  const int32_t y = int32_t(RandomNumber()) * kGridHeight / 32768;
  FillDistanceMap(dos::HostPtr(map), x, y);
}

}  // namespace

void RippleScene() {
  RippleWater water;
  MarkEmpty(water.picture);
  MarkEmpty(water.baseImage);
  ReadPcxOrEnd(water.picture, "t15.dat");
  SetPalette(PaletteBytes(water.picture));
  if (!AllocImagePixels(water.baseImage, kScreenWidth, kScreenHeight)) FatalError(kNoMemory);
  ClearSurface(1);
  for (FarPtr& map : water.distanceMaps) map = FarAllocOrEnd(kDistanceMapBytes);
  for (FarPtr& table : water.ringTables) table = FarAllocOrEnd(kRingTableBytes);
  for (FarPtr map : water.distanceMaps)
    FillDistanceMap(dos::HostPtr(map), kGridWidth / 2, kGridHeight / 2);
  RenderBaseImage(water);

  SeedRandom(uint16_t(TickCount));
  int16_t age1 = kFirstAge1;
  int16_t age2 = kFirstAge2;
  for (int16_t frame = 0; frame < kMaxFrames; ++frame) {
    if (PollAbortKey()) break;
    if (int16_t(MusicPosition()) >= kEndPosition) break;
    if (age1 > kLastAge) {
      age1 = 0;
      DropAt(water.distanceMaps[0]);
    }
    if (age2 > kLastAge) {
      // A wait of 0 to 99 frames before the drop.
      age2 = int16_t(int32_t(RandomNumber()) * -100 / 32768);
      DropAt(water.distanceMaps[1]);
    }
    RenderRipples(water, age1, age2, age2 >= 0);
    ++age1;
    ++age2;
    PresentDoubled(FrameBuffer.pixels);
  }

  FadeOut(PaletteBytes(water.picture), kFadeSteps);
  FreeImage(water.picture);
  FreeImage(water.baseImage);
  for (FarPtr map : water.distanceMaps) dos::FarFree(map);
  for (FarPtr table : water.ringTables) dos::FarFree(table);
}

}  // namespace demo
