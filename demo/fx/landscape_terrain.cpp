/*
 * Builds a height map in one buffer by allocating it, planting one peak, running the fractal
 * subdivision and averaging the result. The peak goes in before the subdivision so that it is
 * there when the surrounding heights are formed.
 */
#include "demo/fx/landscape_terrain.h"

#include "demo/fx/height_map.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

constexpr uint16_t kPeakCell = 10 * kHeightMapSide;
constexpr uint8_t kPeakHeight = 255;
constexpr int16_t kNeighbours[] = {-257, -256, -255, -1, 0, 1, 255, 256, 257};

}  // namespace

void BuildTerrain(ImageBuffer& map) {
  AllocHeightMap(map);
  dos::HostPtr(map.pixels)[kPeakCell] = kPeakHeight;
  FractalSubdivide(0, 0, kHeightMapSide, kHeightMapSide, map);
  SmoothTerrain(map);
}

void SmoothTerrain(const ImageBuffer& map) {
  uint8_t* cells = dos::HostPtr(map.pixels);
  for (uint16_t x = 0; x < kHeightMapSide; ++x) {
    for (uint16_t y = 0; y < kHeightMapSide; ++y) {
      const uint16_t i = uint16_t(y * kHeightMapSide + x);
      // Skips the last two cells of row 255, indices 65534 and 65535.
      if (i > kLastStoredCell) continue;
      int32_t sum = 0;
      // The 16-bit cast wraps the index: cell 0 with offset -257 reads 65279, which is row 254,
      // column 255.
      for (int16_t offset : kNeighbours) sum += cells[StoredCell(uint16_t(i + offset))];
      cells[i] = uint8_t(sum / 9);
    }
  }
}

}  // namespace demo
