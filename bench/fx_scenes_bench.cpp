// One frame of each effect scene's drawing as the demo does it inside the
// virtual PC (host pointers into machine memory), next to a literal loop of
// the same arithmetic on plain host arrays. Both must give the same bytes; the
// counter vs_literal is the demo's time over the literal loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "demo/fx/height_map.h"
#include "demo/fx/landscape_render.h"
#include "demo/fx/landscape_terrain.h"
#include "demo/fx/ripple_render.h"
#include "demo/fx/ripple_tables.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "demo/runtime/second_core.h"
#include "demo/timeline/program_state.h"
#include "doslib/far_memory.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "tests/support/run_as_program.h"

namespace {

using demo::FarPtr;

constexpr tovek::ProgramHeader kDemoHeader{0x840, 0x2000, 0, 0xFFFF};

// Runs body as a program on a fresh virtual PC.
void InProgram(std::function<void()> body) {
  tovek::MachineConfig config;
  config.driveC = "/tmp";
  config.sound = tovek::SoundCardKind::kNone;
  tovek::Machine machine(config);
  // Pointers that body gets from dos::HostPtr are good only until this call ends, because the
  // machine is destroyed when InProgram returns.
  tovek::test::RunAsProgram(machine, "BENCH.EXE", kDemoHeader, [&] {
    demo::ResetProgramState();
    body();
    return 0;
  });
}

// Mean time of one call to f; iterations is the divisor and must not be zero.
template <typename F>
double SecondsPer(int64_t iterations, F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < iterations; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
         double(iterations);
}

// ---- landscape --------------------------------------------------------------

void FillTrigTables() {
  // 512 steps make a full turn and 256 stands for 1.0: SineTable[128] is 256, CosineTable[256] is
  // -256.
  for (int i = 0; i < 512; ++i) {
    demo::SineTable[i] = int16_t(std::lround(256 * std::sin(i * M_PI / 256)));
    demo::CosineTable[i] = int16_t(std::lround(256 * std::cos(i * M_PI / 256)));
  }
}

constexpr int16_t kCellX = 40, kCellY = 60, kHeight = 125;
constexpr uint16_t kHeading = 100;

// The frame written out in one piece over plain arrays.
void LiteralLandscape(const uint8_t* map, int32_t* top, int32_t* colour, uint8_t* pixels) {
  auto cell = [&](uint16_t i) { return int16_t(map[i > 65533 ? 65533 : i]); };
  // The end of the last segment, where the next one starts: column, row and colour. segment moves
  // px and py, its caller moves pc.
  int16_t px = 0, py = 0, pc = 0;
  // Draws columns px up to, but not including, x1. A segment wholly off the screen returns with px
  // and py unmoved, although the caller still advances pc.
  auto segment = [&](int16_t x1, int16_t y1, int16_t c1) {
    if (x1 < 0 || px >= 320) return;
    if (y1 < 0) y1 = 0;
    int32_t n = x1 - px;
    // Steps are 16.16 fixed point. From row 30 to row 20 over 4 columns, ys is -163840, or -2.5
    // rows a column; ya starts just under half a row up, so the rows come out as 30, 27, 25, 22. A
    // segment of no or negative width gets zero steps and avoids the division by zero.
    int32_t ys = n > 0 ? (y1 - py) * 65536 / n : 0, cs = n > 0 ? (c1 - pc) * 65536 / n : 0;
    int32_t ya = py * 65536 + 32767, ca = pc * 65536;
    int16_t end = x1 < 320 ? x1 : int16_t(320);
    for (int16_t x = px; x < end; ++x, ya += ys, ca += cs) {
      int32_t y = ya >> 16, c = ca >> 16;
      // Keeps the row last reached, not y1: in that example the next segment starts from 22, not
      // 20. The slope term of the land colour reads this value too.
      py = int16_t(y);
      if (x < 0) continue;
      // Strips come nearest first, so a column is painted only where the new one rises above all
      // before it. Rows top[x] down to y + 1 are filled; row y is left for a later strip or the
      // sky.
      if (y < top[x]) {
        // An 8.8 blend from the column's last colour to c. From 128 to 138 over 4 rows the step is
        // 640, and the rows get 128, 130, 133, 135.
        int16_t step = int16_t((c - colour[x]) * 256 / (top[x] - y));
        uint16_t acc = uint16_t((colour[x] & 255) * 256 + 127);
        for (int32_t r = top[x]; r > y; --r, acc = uint16_t(acc + step))
          pixels[r * 320 + x] = uint8_t(acc >> 8);
        top[x] = y;
      }
      // Updated for hidden ground as well, so the next visible rise blends from the colour of the
      // strip just behind the hill.
      colour[x] = c;
    }
    px = end;
  };
  int16_t s = demo::SineTable[kHeading], c = demo::CosineTable[kHeading];
  int16_t ground = cell(uint16_t(kCellY * 256 + kCellX));
  int16_t eye = int16_t(kHeight + (ground > 47 ? ground : 47));
  for (int16_t k = 0; k < 55; ++k) {
    int16_t d = int16_t(2 * k + 1);
    // Columns in 1/128 units, 2k + 1 points to a strip. For k = 1 they fall at 40, 160 and 280;
    // for k = 54 they start at -18 and lie 422/128, about 3.3 columns, apart. Strip 0 is a single
    // point and draws nothing.
    int32_t xPos = ((-360 * k) / d + 160) * 128;
    uint16_t xStep = uint16_t(46080u / uint16_t(d));
    for (int16_t t = int16_t(-k); t <= k; ++t, xPos += xStep) {
      // Turns the grid point (k, t) by the heading, in 1/256 cells. With s = 241 and c = 86, k =
      // 10 and t = 0 give u = 2410 and v = 860: 9 rows and 3 columns on, so cell row 69, column
      // 43.
      int16_t u = int16_t(k * s - t * c), v = int16_t(k * c + t * s);
      uint16_t row = uint16_t((kCellY + (uint16_t(u) >> 8)) & 255);
      // Only the row is masked by itself. A negative column offset becomes up to 255 and carries
      // into the next row: v = -86 gives 255, and 40 + 255 is column 39 one row down.
      int16_t h = cell(uint16_t(row * 256 + kCellX + (uint16_t(v) >> 8)));
      int16_t y, col;
      // Ground below 47 is drawn as a flat surface at 47 with colours up to 127; land uses 128 to
      // 255 and brightens by 2 for each row it climbs above py. Row 30 is eye level: with eye 172,
      // h = 100 and k = 10, y is 30 + 72 * 32 / 21 = 139.
      if (h < 47) {
        y = int16_t(30 + int16_t(int16_t(eye - 47) * 32) / d);
        col = int16_t(h + 2 * k < 127 ? h + 2 * k : 127);
      } else {
        y = int16_t(30 + int16_t(int16_t(eye - h) * 32) / d);
        col = std::clamp<int16_t>(int16_t(128 + h / 2 + 2 * (py - y) - 2 * k), 128, 255);
      }
      int16_t x = int16_t(xPos >> 7);
      if (t == -k) {
        px = x;
        py = y > 0 ? y : int16_t(0);
      } else {
        segment(x, y, col);
      }
      pc = col;
    }
  }
  // Row top[x] itself was never painted, hence the inclusive bound. With the strips below it this
  // covers every pixel, so the buffer needs no clearing between frames.
  for (int x = 0; x < 320; ++x)
    for (int r = 0; r <= top[x]; ++r) pixels[r * 320 + x] = uint8_t(r);
}

// Arguments: how the frame is drawn.
enum class LandscapeCores { kOne, kTwo, kLeftHalfOnly, kRightHalfOnly };

void BM_LandscapeFrame(benchmark::State& state) {
  const auto cores = LandscapeCores(state.range(0));
  InProgram([&] {
    demo::SecondCore oneCore(false);
    demo::SecondCore& twoCores = demo::ProgramSecondCore();
    if (cores == LandscapeCores::kTwo && !twoCores.Enabled())
      state.SkipWithError("the host gives this process one core");
    FillTrigTables();
    demo::Landscape land;
    demo::MarkEmpty(land.map);
    demo::BuildTerrain(land.map);
    land.columnTop = dos::FarAlloc(demo::kColumnTableBytes);
    land.columnColour = dos::FarAlloc(demo::kColumnTableBytes);
    land.cameraHeight = kHeight;
    FarPtr frame = dos::FarAlloc(64000);
    int32_t* colours = reinterpret_cast<int32_t*>(dos::HostPtr(land.columnColour));
    auto demoFrame = [&] {
      // Both column tables must be reset for each frame: tops left by the last one would hide the
      // same ground when it is drawn again.
      std::fill_n(colours, 320, 128);
      demo::ResetColumnTops(land);
      switch (cores) {
        case LandscapeCores::kOne:
          demo::DrawLandscape(land, frame, kCellX, kCellY, kHeading, oneCore);
          break;
        case LandscapeCores::kTwo:
          demo::DrawLandscape(land, frame, kCellX, kCellY, kHeading, twoCores);
          break;
        case LandscapeCores::kLeftHalfOnly:
          demo::DrawLandscapeColumns(land, frame, kCellX, kCellY, kHeading, 0, 160);
          break;
        case LandscapeCores::kRightHalfOnly:
          demo::DrawLandscapeColumns(land, frame, kCellX, kCellY, kHeading, 160, 320);
          break;
      }
      benchmark::DoNotOptimize(dos::HostPtr(frame)[32000]);
    };
    std::vector<uint8_t> map(dos::HostPtr(land.map.pixels), dos::HostPtr(land.map.pixels) + 65534);
    std::vector<int32_t> top(320), colour(320);
    std::vector<uint8_t> pixels(64000);
    auto literalFrame = [&] {
      std::fill(colour.begin(), colour.end(), 128);
      std::fill(top.begin(), top.end(), 199);
      LiteralLandscape(map.data(), top.data(), colour.data(), pixels.data());
      benchmark::DoNotOptimize(pixels[32000]);
    };
    demoFrame();
    literalFrame();
    const bool whole = cores == LandscapeCores::kOne || cores == LandscapeCores::kTwo;
    // The half cases leave the other 160 columns undrawn, so only whole frames can be compared.
    if (whole && std::memcmp(pixels.data(), dos::HostPtr(frame), 64000) != 0)
      state.SkipWithError("the literal loop draws other pixels");
    for (auto _ : state) demoFrame();
    // Both sides are timed again here, outside the measured loop. In the half cases the literal
    // side still draws all 320 columns.
    double ratio =
        SecondsPer(state.iterations(), demoFrame) / SecondsPer(state.iterations(), literalFrame);
    state.counters["vs_literal"] = ratio;
  });
}
BENCHMARK(BM_LandscapeFrame)
    ->ArgName("cores")
    ->Arg(int(LandscapeCores::kOne))
    ->Arg(int(LandscapeCores::kTwo))
    ->Arg(int(LandscapeCores::kLeftHalfOnly))
    ->Arg(int(LandscapeCores::kRightHalfOnly))
    ->Unit(benchmark::kMicrosecond);

// The hand-over alone: two empty jobs shared, frame after frame.
void BM_SecondCoreHandOver(benchmark::State& state) {
  demo::SecondCore core(true);
  int beside = 0, own = 0;
  for (auto _ : state) {
    // The sum is read straight after Share, so this relies on both jobs having finished when it
    // returns.
    core.Share([&] { ++beside; }, [&] { ++own; });
    benchmark::DoNotOptimize(beside + own);
  }
}
BENCHMARK(BM_SecondCoreHandOver)->Unit(benchmark::kMicrosecond);

// ---- ripple -----------------------------------------------------------------

constexpr int16_t kAge1 = 60, kAge2 = 30;

void LiteralRipple(const uint8_t* floor, const uint8_t* still, const uint8_t* map1,
                   const uint8_t* map2, demo::RingEntry* rings1, demo::RingEntry* rings2,
                   uint8_t* out) {
  // Rebuilt on every call, so the literal time includes making both tables.
  demo::BuildRingTable(rings1, kAge1);
  demo::BuildRingTable(rings2, kAge2);
  auto texel = [&](int32_t u, int32_t v) {
    // Coordinates are in 1/256 texels and wrap at 256 both ways: u = -256 reads column 255.
    uint16_t i = uint16_t(((v >> 8) & 255) * 256 + ((u >> 8) & 255));
    return floor[i > 65533 ? 65533 : i];
  };
  for (int32_t r = 0; r < 100; ++r) {
    for (int32_t k = 0; k < 160; ++k) {
      int32_t m1 = map1[r * 160 + k], m2 = map2[r * 160 + k], p = r * 320 + k;
      // A ring covers distances from age - 69 to age + 7: 0 to 67 for age 60, and 0 to 37 for age
      // 30, as a map byte cannot be negative.
      bool in1 = m1 - 8 < kAge1 && kAge1 < m1 + 70, in2 = m2 - 8 < kAge2 && kAge2 < m2 + 70;
      const demo::RingEntry &e1 = rings1[m1], &e2 = rings2[m2];
      // Where both rings reach, the two texture positions are averaged, not the two colours.
      // Outside both, the still image shows through.
      if (in1 && in2)
        out[p] = texel((e1.ubase + e2.ubase + k * (e1.ustep + e2.ustep)) >> 1,
                       (e1.vbase + e2.vbase + r * (e1.vstep + e2.vstep)) >> 1);
      else if (in1)
        out[p] = texel(e1.ubase + k * e1.ustep, e1.vbase + r * e1.vstep);
      else if (in2)
        out[p] = texel(e2.ubase + k * e2.ustep, e2.vbase + r * e2.vstep);
      else
        out[p] = still[p];
    }
  }
}

void BM_RippleFrame(benchmark::State& state) {
  InProgram([&] {
    demo::RippleWater water;
    demo::MarkEmpty(water.picture);
    demo::MarkEmpty(water.baseImage);
    demo::AllocImage(water.picture, 256, 256);
    uint8_t* texels = dos::HostPtr(water.picture.pixels);
    // A multiplicative hash makes neighbours differ widely (0, 158, 60 for the first three), so a
    // texel read from the wrong place shows.
    for (uint32_t i = 0; i < 65534; ++i) texels[i] = uint8_t((i * 2654435761u) >> 24);
    demo::AllocImagePixels(water.baseImage, 320, 200);
    for (FarPtr& map : water.distanceMaps) map = dos::FarAlloc(demo::kDistanceMapBytes);
    for (FarPtr& table : water.ringTables) table = dos::FarAlloc(demo::kRingTableBytes);
    demo::FillDistanceMap(dos::HostPtr(water.distanceMaps[0]), 50, 40);
    demo::FillDistanceMap(dos::HostPtr(water.distanceMaps[1]), 100, 60);
    demo::RenderBaseImage(water);
    demo::AllocImagePixels(demo::FrameBuffer, 320, 200);
    auto demoFrame = [&] {
      demo::RenderRipples(water, kAge1, kAge2, true);
      benchmark::DoNotOptimize(dos::HostPtr(demo::FrameBuffer.pixels)[3200]);
    };
    std::vector<uint8_t> floor(texels, texels + 65534);
    const uint8_t* stillBytes = dos::HostPtr(water.baseImage.pixels);
    std::vector<uint8_t> still(stillBytes, stillBytes + 64000);
    auto mapBytes = [](FarPtr map) {
      return std::vector<uint8_t>(dos::HostPtr(map), dos::HostPtr(map) + demo::kDistanceMapBytes);
    };
    std::vector<uint8_t> map1 = mapBytes(water.distanceMaps[0]),
                         map2 = mapBytes(water.distanceMaps[1]);
    std::vector<demo::RingEntry> rings1(256), rings2(256);
    std::vector<uint8_t> out(64000);
    std::memcpy(out.data(), dos::HostPtr(demo::FrameBuffer.pixels), 64000);
    auto literalFrame = [&] {
      LiteralRipple(floor.data(), still.data(), map1.data(), map2.data(), rings1.data(),
                    rings2.data(), out.data());
      benchmark::DoNotOptimize(out[3200]);
    };
    demoFrame();
    literalFrame();
    const uint8_t* shown = dos::HostPtr(demo::FrameBuffer.pixels);
    // Only the top left 160 x 100 is compared, the part the literal loop draws.
    for (int r = 0; r < 100; ++r)
      if (std::memcmp(out.data() + r * 320, shown + r * 320, 160) != 0)
        state.SkipWithError("the literal loop draws other pixels");
    for (auto _ : state) demoFrame();
    double ratio =
        SecondsPer(state.iterations(), demoFrame) / SecondsPer(state.iterations(), literalFrame);
    state.counters["vs_literal"] = ratio;
  });
}
BENCHMARK(BM_RippleFrame)->Unit(benchmark::kMicrosecond);

// ---- the doubled present ----------------------------------------------------

// The literal form: one bus call for every double word.
void LiteralPresentDoubled(FarPtr block) {
  const uint8_t* grid = dos::HostPtr(block);
  for (int32_t r = 0; r < 100; ++r) {
    for (int32_t k = 0; k < 160; k += 2) {
      const uint8_t* cell = grid + r * 320 + k;
      // Doubles two pixels into one little-endian double word: 0x12 and 0x34 become 0x34341212,
      // stored as 12 12 34 34.
      const uint32_t pair = cell[0] * 0x0101u | (cell[1] * 0x0101u) << 16;
      // The last pair, r = 99 and k = 158, lands at 63676 and its copy a row down at 63996, so the
      // offsets fit 16 bits.
      const uint16_t at = uint16_t(2 * r * 320 + 2 * k);
      dos::bus().WriteDword(demo::kVideoMemory.seg, at, pair);
      dos::bus().WriteDword(demo::kVideoMemory.seg, uint16_t(at + 320), pair);
    }
  }
}

std::vector<uint8_t> ScreenBytes() {
  std::vector<uint8_t> bytes(64000);
  for (uint16_t i = 0; i < 64000; i += 2) {
    const uint16_t word = dos::bus().ReadWord(demo::kVideoMemory.seg, i);
    bytes[i] = uint8_t(word);
    bytes[i + 1u] = uint8_t(word >> 8);
  }
  return bytes;
}

// 16 000 double words through the bus, a refresh's whole bandwidth: the
// machine's cost of each write, which the virtual clock does not see.
void BM_DoubledPresent(benchmark::State& state) {
  InProgram([&] {
    FarPtr block = dos::FarAlloc(64000);
    uint8_t* grid = dos::HostPtr(block);
    for (uint32_t i = 0; i < 64000; ++i) grid[i] = uint8_t((i * 2654435761u) >> 24);
    demo::PresentDoubled(block);
    const std::vector<uint8_t> shown = ScreenBytes();
    // Clears all 64000 bytes once the demo's picture is saved; otherwise a literal loop that wrote
    // nothing would still match.
    dos::bus().RepStos(demo::kVideoMemory, 0, 16000, 4);
    LiteralPresentDoubled(block);
    if (ScreenBytes() != shown) state.SkipWithError("the literal loop shows other pixels");
    for (auto _ : state) demo::PresentDoubled(block);
    double ratio = SecondsPer(state.iterations(), [&] { demo::PresentDoubled(block); }) /
                   SecondsPer(state.iterations(), [&] { LiteralPresentDoubled(block); });
    state.counters["vs_literal"] = ratio;
  });
}
BENCHMARK(BM_DoubledPresent)->Unit(benchmark::kMicrosecond);

}  // namespace
