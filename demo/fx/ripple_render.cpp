#include "demo/fx/ripple_render.h"

#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

constexpr uint8_t kNoTexel = 0;

// A cell at distance m lies in the band of a wave of the given age.
inline bool Covers(int32_t m, int32_t age) {
  return m - 8 < age && age < m + 70;
}

RingEntry* RingTable(FarPtr block) {
  return reinterpret_cast<RingEntry*>(dos::HostPtr(block));
}

// Distance map cells are bytes.
constexpr int32_t kDistances = 256;

// What a frame's cells read: the floor, each wave's distances and rings, and
// which distances lie in each wave's band.
struct Waves {
  FloorTexture floor;
  const uint8_t* map1;
  const uint8_t* map2;  // null while wave 2 is absent
  const RingEntry* rings1;
  const RingEntry* rings2;
  bool band1[kDistances];
  bool band2[kDistances];
};

template <bool kTwoWaves>
void RenderRippleRow(const Waves& waves, int32_t r, const uint8_t* still, uint8_t* out) {
  const uint8_t* cells1 = waves.map1 + r * kGridWidth;
  const uint8_t* cells2 = kTwoWaves ? waves.map2 + r * kGridWidth : nullptr;
  for (int32_t k = 0; k < kGridWidth; ++k) {
    const int32_t p = r * kScreenWidth + k;
    const int32_t m1 = cells1[k];
    const bool in1 = waves.band1[m1];
    const int32_t m2 = kTwoWaves ? cells2[k] : 0;
    const bool in2 = kTwoWaves && waves.band2[m2];
    if (in1 && in2) {
      const RingEntry& e1 = waves.rings1[m1];
      const RingEntry& e2 = waves.rings2[m2];
      const int32_t u = (e1.ubase + e2.ubase + k * (e1.ustep + e2.ustep)) >> 1;
      const int32_t v = (e1.vbase + e2.vbase + r * (e1.vstep + e2.vstep)) >> 1;
      out[p] = waves.floor.At(TexelIndex(u, v));
    } else if (in1 || in2) {
      const RingEntry& e = in1 ? waves.rings1[m1] : waves.rings2[m2];
      out[p] = waves.floor.At(TexelIndex(e.ubase + k * e.ustep, e.vbase + r * e.vstep));
    } else {
      out[p] = still[p];
    }
  }
}

}  // namespace

FloorTexture FloorOf(const ImageBuffer& picture) {
  const int32_t bytes = ImageBlockBytes(picture.width, picture.height);
  if (IsEmpty(picture) || bytes <= 0) return {&kNoTexel, 0};
  return {dos::HostPtr(picture.pixels), uint16_t(bytes - 1)};
}

void RenderBaseImage(const RippleWater& water) {
  const FloorTexture floor = FloorOf(water.picture);
  RingEntry still;
  SetRingZoom(still, kZoomBaseU, kZoomBaseV);
  uint8_t* out = dos::HostPtr(water.baseImage.pixels);
  for (int32_t r = 0; r < kGridHeight; ++r) {
    const int32_t v = still.vbase + r * still.vstep;
    for (int32_t k = 0; k < kGridWidth; ++k)
      out[r * kScreenWidth + k] = floor.At(TexelIndex(still.ubase + k * still.ustep, v));
  }
}

void RenderRipples(const RippleWater& water, int16_t age1, int16_t age2, bool wave2Present) {
  RingEntry* rings1 = RingTable(water.ringTables[0]);
  BuildRingTable(rings1, age1);
  RingEntry* rings2 = nullptr;
  const uint8_t* map2 = nullptr;
  if (wave2Present) {
    rings2 = RingTable(water.ringTables[1]);
    BuildRingTable(rings2, age2);
    map2 = dos::HostPtr(water.distanceMaps[1]);
  }
  Waves waves{};
  waves.floor = FloorOf(water.picture);
  waves.map1 = dos::HostPtr(water.distanceMaps[0]);
  waves.map2 = map2;
  waves.rings1 = rings1;
  waves.rings2 = rings2;
  // A cell's distance alone says whether it lies in a wave's band this frame.
  for (int32_t m = 0; m < kDistances; ++m) {
    waves.band1[m] = Covers(m, age1);
    waves.band2[m] = map2 && Covers(m, age2);
  }
  const uint8_t* still = dos::HostPtr(water.baseImage.pixels);
  uint8_t* out = dos::HostPtr(FrameBuffer.pixels);
  for (int32_t r = 0; r < kGridHeight; ++r) {
    if (map2) {
      RenderRippleRow<true>(waves, r, still, out);
    } else {
      RenderRippleRow<false>(waves, r, still, out);
    }
  }
}

void PresentDoubled(FarPtr block) {
  const uint8_t* grid = dos::HostPtr(block);
  dos::Bus& bus = dos::bus();
  // A cell row's 160 double word stores, in the order they are made: one bus
  // call for the row, each store still a cycle of its own.
  dos::DwordStore stores[kGridWidth];
  for (int32_t r = 0; r < kGridHeight; ++r) {
    const uint8_t* row = grid + r * kScreenWidth;
    const uint16_t top = uint16_t(2 * r * kScreenWidth);
    // Each double word carries two cells, each twice; both screen rows of the
    // cell row get it.
    for (int32_t k = 0; k < kGridWidth; k += 2) {
      const uint32_t pair = row[k] * 0x0101u | (row[k + 1] * 0x0101u) << 16;
      const uint16_t at = uint16_t(top + 2 * k);
      stores[k] = {at, pair};
      stores[k + 1] = {uint16_t(at + kScreenWidth), pair};
    }
    bus.WriteDwords(kVideoMemory.seg, stores, kGridWidth);
  }
}

}  // namespace demo
