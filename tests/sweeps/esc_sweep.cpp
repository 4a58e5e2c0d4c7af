// Esc at any moment of the timeline: a seeded list of 100 times from the first
// scene to past the end of the demo. Whatever is running then, the demo ends
// with the closing picture on the screen, returns normally, and has given back
// every DOS memory block it allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/gfx/pcx.h"
#include "demo/timeline/demo_main.h"
#include "doslib/far_memory.h"
#include "doslib/program.h"
#include "host/time_limit.h"
#include "machine/vga.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/song_stand_in.h"
#include "tests/machine/dos/memory_chain.h"
#include "tests/sweeps/whole_runs.h"

namespace tovek::sweep {
namespace {

namespace fs = std::filesystem;

// A whole run without Esc takes about 225 s of machine time with the song
// stand-in; the times run a little past it.
constexpr double kTimelineSeconds = 240;
constexpr int kEscTimes = 100;

std::vector<double> EscTimes() {
  std::vector<double> times;
  uint32_t x = 0x1600D;
  for (int i = 0; i < kEscTimes; ++i) {
    x = x * 1664525u + 1013904223u;
    times.push_back(double(x >> 8) / double(1 << 24) * kTimelineSeconds);
  }
  std::sort(times.begin(), times.end());
  return times;
}

// Blocks of conventional memory owned by `psp`.
int BlocksOwnedBy(Machine& machine, uint16_t psp) {
  const Memory& memory = machine.memory();
  int blocks = 0;
  for (uint32_t mcb = DosMemory::kFirstBlock;;) {
    if (memory.Word(mcb * 16 + 1) == psp) ++blocks;
    if (memory.Byte(mcb * 16) != 'M') return blocks;
    mcb += 1 + memory.Word(mcb * 16 + 3);
  }
}

class EscSweep : public ::testing::TestWithParam<double> {};

TEST_P(EscSweep, EndsWithTheClosingPictureAndGivesBackItsMemory) {
  const double esc = GetParam();
  const fs::path data = fs::path(TOVEK_BINARY_DIR) / "data";
  ASSERT_TRUE(fs::exists(data / "t10.dat")) << "no data build in " << data;
  MachineConfig config;
  config.keys = {{Nanos(esc * 1e9), 0x1B}};
  TimeLimit limit(Nanos(kMachineBoundSeconds) * 1'000'000'000);
  demo_test::DemoProbe probe(config, &limit);
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.path().extension() == ".dat")
      fs::copy_file(entry.path(), fs::path(probe.folder().path()) / entry.path().filename());

  demo_test::SongStandIn song;
  int blocksBefore = -1, blocksAfter = -1;
  VideoFrame shown;
  demo::ImageBuffer closing;
  std::vector<uint8_t> closingPixels, closingPalette;
  int code = -1;
  try {
    code = probe.RunUntilExit([&] {
      probe.recorder().record = false;
      Machine& machine = probe.machine();
      blocksBefore = BlocksOwnedBy(machine, dos::PspSegment());
      song.Install(machine);
      demo::DemoProgram();
      blocksAfter = BlocksOwnedBy(machine, dos::PspSegment());
      shown = machine.vga().Snapshot();
      // The closing picture as the program reads it.
      ASSERT_EQ(demo::ReadPcx(closing, "t10.dat"), demo::kPcxRead);
      const uint8_t* pixels = dos::HostPtr(closing.pixels);
      closingPixels.assign(pixels, pixels + closing.width * closing.height);
      const uint8_t* palette = demo::PaletteBytes(closing);
      closingPalette.assign(palette, palette + demo::kPaletteBytes);
      demo::FreeImage(closing);
    });
  } catch (const PowerOff&) {
    FAIL() << "still running after " << kMachineBoundSeconds << " s of machine time";
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(probe.console, "");
  EXPECT_EQ(blocksAfter, blocksBefore) << "blocks of the demo left";
  std::string why;
  EXPECT_TRUE(dos_test::HeldParagraphs(probe.machine(), &why)) << "memory chain: " << why;

  EXPECT_EQ(shown.mode, VideoMode::kGraphics);
  ASSERT_EQ(closingPixels.size(), shown.pixels.size());
  EXPECT_TRUE(std::equal(closingPixels.begin(), closingPixels.end(), shown.pixels.begin()))
      << "the screen is not the closing picture";
  // Under the last of the flash's 16 steps: one sixteenth lighter than its own
  // palette.
  for (int i = 0; i < demo::kPaletteBytes; ++i)
    ASSERT_EQ(shown.dac[size_t(i)], (closingPalette[size_t(i)] * 15 + 255) / 16 >> 2)
        << "DAC byte " << i;
  // The demo's last act is to stop the music.
  ASSERT_FALSE(song.calls.empty());
  EXPECT_EQ(song.calls.back().function, 4);
}

INSTANTIATE_TEST_SUITE_P(SeededTimes, EscSweep, ::testing::ValuesIn(EscTimes()),
                         [](const auto& param) {
                           return "At" + std::to_string(int(param.param * 1000)) + "ms";
                         });

}  // namespace
}  // namespace tovek::sweep
