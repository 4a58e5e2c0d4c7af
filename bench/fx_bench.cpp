// One frame of the opening's distortion (three map reads, two shift-table
// reads and one picture read for each of the 51200 window pixels) as the scene
// renders it, beside a plain loop that writes the same arithmetic out literally
// with 32-bit integers, masks and explicit folds. Both must give the same bytes;
// the ratio of their times is printed as "literal/scene".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "demo/fx/opening_map.h"
#include "demo/fx/opening_render.h"
#include "demo/fx/shift_table.h"
#include "demo/gfx/image_buffer.h"
#include "doslib/far_memory.h"
#include "doslib/program.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "tests/support/run_as_program.h"

namespace {

// The frame's inputs, taken from a real build of the opening's map.
struct Inputs {
  // A host copy of 65534 bytes: offsets 65534 and 65535 have no cell, so readers must clamp to
  // 65533.
  std::vector<uint8_t> map;
  std::vector<uint8_t> picture = std::vector<uint8_t>(65534);
  int8_t shift[demo::kShiftTableEntries];
  int16_t sine[320], cosine[320];
};

// Has to run inside a program on the machine, since the image lives in DOS memory; the cells are
// copied to the host before FreeImage gives that memory up.
void BuildMap(Inputs& in) {
  demo::ImageBuffer map;
  demo::MarkEmpty(map);
  demo::BuildOpeningMap(map);
  const uint8_t* cells = dos::HostPtr(map.pixels);
  in.map.assign(cells, cells + 65534);
  demo::FreeImage(map);
}

// The lambda runs once, on the first call. Its machine is gone when it returns, so Inputs must own
// host data and never point into machine memory.
const Inputs& TheInputs() {
  static Inputs inputs = [] {
    Inputs in;
    tovek::MachineConfig config;
    config.driveC = "/tmp";
    config.sound = tovek::SoundCardKind::kNone;
    tovek::Machine machine(config);
    tovek::test::RunAsProgram(machine, "MAP.EXE", tovek::ProgramHeader{0x840, 0x2000, 0, 0xFFFF},
                              [&] {
                                BuildMap(in);
                                return 0;
                              });
    // A picture with detail everywhere, so that every displacement shows.
    for (int i = 0; i < 65534; ++i) in.picture[size_t(i)] = uint8_t((i >> 8) * 3 + (i & 255) * 5);
    // A full turn is 512 steps and 1.0 is 256, so sine[128] is 256 and cosine[256] is -256. Only
    // 320 steps are stored, which bounds t in both frame functions.
    for (int t = 0; t < 320; ++t) {
      in.sine[t] = int16_t(std::lround(256 * std::sin(2 * M_PI * t / 512)));
      in.cosine[t] = int16_t(std::lround(256 * std::cos(2 * M_PI * t / 512)));
    }
    demo::BuildShiftTable(in.shift, 60);
    return in;
  }();
  return inputs;
}

void SceneFrame(const Inputs& in, int t, uint8_t* surface) {
  demo::OpeningSources sources = demo::PictureSources(in.picture.data(), 65534);
  sources.map = in.map.data();
  sources.shiftTable = in.shift;
  demo::RenderOpeningWindow(sources, in.sine[t], in.cosine[t], surface);
}

void LiteralFrame(const Inputs& in, int t, uint8_t* surface) {
  const int s = in.sine[t], c = in.cosine[t];
  // Each offset moves the map by rows (times 256) plus columns, modulo 65536. At t = 0, s = 0 and
  // c = 256: oA and oB are 0, and oC is -32640, which wraps to 32896, row 128 and column 128.
  const unsigned oA = unsigned(256 * c + s) & 0xFFFF;
  const unsigned oB = unsigned(257 * s) & 0xFFFF;
  const unsigned oC = unsigned(256 * (128 - c) + 128) & 0xFFFF;
  for (int r = 0; r < 200; ++r) {
    for (int q = 0; q < 256; ++q) {
      const unsigned n = unsigned(256 * r + q);
      unsigned ia = (oA + n) & 0xFFFF, ib = (oB + n) & 0xFFFF, ie = (oC + n) & 0xFFFF;
      if (ia > 65533) ia = 65533;
      if (ib > 65533) ib = 65533;
      if (ie > 65533) ie = 65533;
      const int a = in.map[ia], b = in.map[ib], e = in.map[ie];
      // Two map bytes differ by -255 to 255, so the index stays within 257 to 767.
      const int dy = in.shift[e - b + 512];
      const int dx = in.shift[a - e + 512];
      // Leaving the top wraps to the bottom: r = 0, dy = -1, q + dx = 0 gives -256, masked to
      // 65280, row 255.
      unsigned p = unsigned((r + dy) * 256 + q + dx) & 0xFFFF;
      if (p > 65533) p = 65533;
      surface[r * 320 + 32 + q] = in.picture[p];
    }
  }
}

void BM_OpeningFrame(benchmark::State& state) {
  const Inputs& in = TheInputs();
  std::vector<uint8_t> scene(64000, 0), literal(64000, 0);
  // Compares 46 positions before any timing. Both buffers start zeroed, so a stray write outside
  // columns 32 to 287 shows too.
  for (int t = 0; t < 320; t += 7) {
    SceneFrame(in, t, scene.data());
    LiteralFrame(in, t, literal.data());
    if (scene != literal) {
      state.SkipWithError("the scene's frame and the literal loop's differ");
      return;
    }
  }
  using Clock = std::chrono::steady_clock;
  // The benchmark's own time covers both frames of an iteration; these two sums split it.
  Clock::duration sceneTime{}, literalTime{};
  int t = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    SceneFrame(in, t, scene.data());
    benchmark::DoNotOptimize(scene.data());
    Clock::time_point middle = Clock::now();
    LiteralFrame(in, t, literal.data());
    benchmark::DoNotOptimize(literal.data());
    literalTime += Clock::now() - middle;
    sceneTime += middle - start;
    t = (t + 1) % 320;
  }
  const double iterations = double(state.iterations());
  state.counters["scene_us"] =
      std::chrono::duration<double, std::micro>(sceneTime).count() / iterations;
  state.counters["literal_us"] =
      std::chrono::duration<double, std::micro>(literalTime).count() / iterations;
  state.counters["literal/scene"] = double(literalTime.count()) / double(sceneTime.count());
  state.counters["pixels"] = 51200;
}
BENCHMARK(BM_OpeningFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
