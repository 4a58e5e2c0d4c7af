// Pieces the polygon-engine tests share: a 320 x 200 drawing target with guard
// bytes on both sides, sine and cosine tables as the shipped file holds them,
// and a sphere built in code in the scale of the shipped meshes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "demo/gfx/screen.h"
#include "demo/gfx/trig_tables.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/shade_count.h"
#include "doslib/far_memory.h"

namespace demo_test {

// 16000 bytes of guard on each side of the 64000 pixels; a fill that strays
// off the surface leaves a mark there.
class GuardedSurface {
 public:
  static constexpr uint32_t kGuard = 16000;
  static constexpr uint8_t kGuardByte = 0xEE;

  explicit GuardedSurface(uint8_t background = 0) {
    block_ = dos::FarAlloc(kGuard * 2 + 64000);
    EXPECT_NE(block_.seg, 0);
    std::memset(dos::HostPtr(block_), kGuardByte, kGuard * 2 + 64000);
    demo::SetDrawSurface({uint16_t(block_.seg + kGuard / 16), 0});
    Clear(background);
  }
  ~GuardedSurface() { dos::FarFree(block_); }

  void Clear(uint8_t background) { std::memset(Pixels(), background, 64000); }
  uint8_t* Pixels() const { return dos::HostPtr(block_) + kGuard; }
  uint8_t At(int row, int column) const { return Pixels()[row * 320 + column]; }
  bool GuardsIntact() const {
    const uint8_t* p = dos::HostPtr(block_);
    for (uint32_t i = 0; i < kGuard; ++i) {
      if (p[i] != kGuardByte || p[kGuard + 64000 + i] != kGuardByte) return false;
    }
    return true;
  }
  // Columns of row that differ from background: first, last and how many
  // (first = -1 when none).
  struct RowPaint {
    int first = -1, last = -1, count = 0;
    friend bool operator==(const RowPaint&, const RowPaint&) = default;
  };
  RowPaint Row(int row, uint8_t background = 0) const {
    RowPaint paint;
    for (int c = 0; c < 320; ++c) {
      if (At(row, c) == background) continue;
      if (paint.first < 0) paint.first = c;
      paint.last = c;
      ++paint.count;
    }
    return paint;
  }
  int PaintedRows(uint8_t background = 0) const {
    int rows = 0;
    for (int r = 0; r < 200; ++r) rows += Row(r, background).count > 0;
    return rows;
  }
  int PaintedPixels(uint8_t background = 0) const {
    int pixels = 0;
    for (int i = 0; i < 64000; ++i) pixels += Pixels()[i] != background;
    return pixels;
  }

 private:
  dos::FarPtr block_{};
};

inline void LoadTestTrigTables() {
  const double step = 2 * std::numbers::pi / 512;
  for (int i = 0; i < 512; ++i) {
    demo::SineTable[i] = int16_t(std::lround(256 * std::sin(i * step)));
    demo::CosineTable[i] = int16_t(std::lround(256 * std::cos(i * step)));
  }
}

// What a renderer needs for one frame: a guarded surface, the trig tables, a
// ShadeCount and a DepthList (none for a capacity of 0).
struct FrameFixture {
  GuardedSurface surface;
  explicit FrameFixture(uint16_t depthEntries = 100, int16_t shadeCount = 16) {
    LoadTestTrigTables();
    demo::ShadeCount = shadeCount;
    if (depthEntries) demo::AllocDepthList(depthEntries);
  }
  ~FrameFixture() { demo::FreeDepthList(); }
};

// A latitude-longitude sphere of the given radius: vertices numbered from 1
// (slot 0 spare), triangles wound counter-clockwise seen from outside, with
// per-vertex outward normals of length 256.
struct TestSphere {
  struct Vertex {
    int32_t x, y, z;
    int16_t nx, ny, nz;
  };
  std::vector<Vertex> vertices;  // index 0 is the spare slot
  std::vector<std::array<int16_t, 3>> faces;

  TestSphere(int rings, int segments, double radius) {
    vertices.push_back({0, 0, 0, 0, 0, 0});
    auto add = [&](double theta, double phi) {
      double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi),
             z = std::cos(theta);
      vertices.push_back({int32_t(std::lround(radius * x)), int32_t(std::lround(radius * y)),
                          int32_t(std::lround(radius * z)), int16_t(std::lround(256 * x)),
                          int16_t(std::lround(256 * y)), int16_t(std::lround(256 * z))});
    };
    for (int r = 0; r <= rings; ++r) {
      for (int s = 0; s < segments; ++s) {
        add(std::numbers::pi * r / rings, 2 * std::numbers::pi * s / segments);
      }
    }
    auto at = [&](int r, int s) { return int16_t(1 + r * segments + (s % segments)); };
    for (int r = 0; r < rings; ++r) {
      for (int s = 0; s < segments; ++s) {
        if (r > 0) faces.push_back({at(r, s), at(r + 1, s), at(r, s + 1)});
        if (r < rings - 1) faces.push_back({at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
      }
    }
  }
};

}  // namespace demo_test
