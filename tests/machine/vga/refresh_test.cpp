/*
 * Runs the machine in emulated time and checks what its refreshes hand to a frontend: frame
 * numbers, times, pixels and colours. Tests write video memory or the DAC at a chosen moment
 * between two refreshes, let time pass with WaitUntil, and then look at which frame first showed
 * the change. The last test reads the same kind of events back from a trace file instead. A
 * frontend is declared before the machine that is given its address, so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

// One refresh boiled down to two probes: pixel is the byte at offset 100 of the picture, and red1
// is byte 3 of the DAC table, the red of register 1.
struct Seen {
  uint64_t number;
  Nanos time;
  VideoMode mode;
  uint8_t pixel;
  uint8_t red1;
};

class RecordingFrontend : public Frontend {
 public:
  void Refresh(const VideoFrame& frame) override {
    // Values are copied out here, so the checks made later don't depend on the frame that was
    // passed in.
    seen.push_back({frame.number, frame.time, frame.mode, frame.pixels[100], frame.dac[3]});
    lastDac.assign(frame.dac.begin(), frame.dac.end());
  }
  void ServiceHost(Keyboard&) override { ++serviced; }
  std::vector<Seen> seen;
  std::vector<uint8_t> lastDac;
  int serviced = 0;
};

// Reading the status port is what moves emulated time on, so the loop ends at t or slightly after
// it, having let the refreshes due by then happen.
void WaitUntil(Machine& machine, Nanos t) {
  while (machine.Now() < t) machine.cpu().In(0x3DA);
}

TEST(VgaRefresh, EveryFrameStartShowsVideoMemoryAndTheDac) {
  RecordingFrontend frontend;
  Machine machine(MachineConfig{}, &frontend);
  Cpu& cpu = machine.cpu();
  machine.vga().SetMode(0x13);
  WaitUntil(machine, 500'000'000);
  // Written in the middle of frame 35, shown from the refresh of frame 36 on.
  cpu.WriteByte(0xA000, 100, 42);
  cpu.Out(0x3C8, 1);
  cpu.Out(0x3C9, 7);
  cpu.Out(0x3C9, 8);
  cpu.Out(0x3C9, 9);
  WaitUntil(machine, kNanosPerSecond);

  ASSERT_EQ(frontend.seen.size(), 70u);  // 70.086 refreshes in a second
  EXPECT_EQ(frontend.serviced, 70);
  for (size_t i = 0; i < frontend.seen.size(); ++i) {
    const Seen& s = frontend.seen[i];
    uint64_t n = i + 1;
    EXPECT_EQ(s.number, n);
    // 359200 dots at 25.175 MHz are 14368000000 / 1007 ns, about 14.268 ms. Multiplying by n
    // checks that rounding doesn't add up over the frames; one nanosecond is allowed.
    EXPECT_NEAR(double(s.time), double(n) * 14368000000.0 / 1007.0, 1.0);  // 359200 dots
    EXPECT_EQ(s.mode, VideoMode::kGraphics);
    EXPECT_EQ(s.pixel, n <= 35 ? 0 : 42) << "frame " << n;
    EXPECT_EQ(s.red1, n <= 35 ? 0 : 7) << "frame " << n;
  }
  // A snapshot taken between refreshes carries the number of the last one.
  VideoFrame now = machine.vga().Snapshot();
  EXPECT_EQ(now.pixels[100], 42);
  EXPECT_EQ(now.number, 70u);
}

TEST(VgaRefresh, ARefreshNobodyLooksAtCarriesItsTimeAndTheNextThatIsLookedAtShowsMemory) {
  class Glancing final : public Frontend {
   public:
    void Refresh(const VideoFrame& frame) override {
      seen.push_back({frame.number, frame.time, frame.mode, frame.pixels[100], frame.dac[3]});
    }
    // Refresh is still called while this is false, which is why 30 entries are expected below.
    bool LooksAtPicture() const override { return looks; }
    bool looks = true;
    std::vector<Seen> seen;
  } frontend;
  Machine machine(MachineConfig{}, &frontend);
  Cpu& cpu = machine.cpu();
  machine.vga().SetMode(0x13);
  // Frames 1-10 looked at, 11-20 not (memory written meanwhile), 21-30 again.
  const Nanos frame = 14'268'123;
  // The extra half frame puts the switch between refreshes 10 and 11, well clear of both.
  WaitUntil(machine, 10 * frame + frame / 2);
  frontend.looks = false;
  cpu.WriteByte(0xA000, 100, 42);
  WaitUntil(machine, 20 * frame + frame / 2);
  frontend.looks = true;
  WaitUntil(machine, 30 * frame + frame / 2);
  ASSERT_EQ(frontend.seen.size(), 30u);
  for (size_t i = 0; i < frontend.seen.size(); ++i) {
    const Seen& s = frontend.seen[i];
    const uint64_t n = i + 1;
    EXPECT_EQ(s.number, n);
    EXPECT_NEAR(double(s.time), double(n) * 14368000000.0 / 1007.0, 1.0);
    // Unlooked at, the picture stays the one last looked at.
    EXPECT_EQ(s.pixel, n <= 20 ? 0 : 42) << "frame " << n;
  }
}

TEST(VgaRefresh, AWholeTableWrittenThroughThePortsAfterTheRetraceStartShowsWhole) {
  // As a fade step does it: wait for the retrace, then 256 registers through
  // 3C8h/3C9h (1024 port writes). The next refresh shows all of the new table.
  RecordingFrontend frontend;
  Machine machine(MachineConfig{}, &frontend);
  Cpu& cpu = machine.cpu();
  for (int step = 1; step <= 3; ++step) {
    // A retrace already under way is waited out first; otherwise the writes could begin near its
    // end and run into the next frame.
    while (cpu.In(0x3DA) & 8) {
    }
    while (!(cpu.In(0x3DA) & 8)) {
    }
    size_t before = frontend.seen.size();
    for (int i = 0; i < 256; ++i) {
      cpu.Out(0x3C8, uint8_t(i));
      for (int c = 0; c < 3; ++c) cpu.Out(0x3C9, uint8_t(step));
    }
    EXPECT_EQ(frontend.seen.size(), before) << "written before the next frame's scan";
    // Two milliseconds reach the next refresh but fall far short of the 14.27 ms between
    // refreshes, so exactly one is added.
    WaitUntil(machine, machine.Now() + 2'000'000);
    ASSERT_EQ(frontend.seen.size(), before + 1);
    EXPECT_EQ(frontend.lastDac, (std::vector<uint8_t>(768, uint8_t(step))));
  }
}

// A file that can't be opened gives no lines, which the caller's check of the count catches before
// it indexes them.
std::vector<std::string> TraceLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

// Four lines are expected: the mode set, the timer and two colour tables. The machine lives in an
// inner block, so it is gone before the file is read.
TEST(VgaTrace, ModeSetsVisibleDacTablesAndTimerProgramming) {
  std::string path = ::testing::TempDir() + "vga_trace.jsonl";
  {
    Machine machine(MachineConfig{});
    ASSERT_TRUE(machine.trace().Open(path));
    Cpu& cpu = machine.cpu();
    cpu.regs().ss = 0x9000;
    cpu.regs().sp = 0xFFFE;
    cpu.regs().ax = 0x0013;
    cpu.Interrupt(0x10);
    cpu.Out(0x43, 0x36);
    // The divisor goes in low byte first: 4DAEh is 19886.
    cpu.Out(0x40, 0xAE);
    cpu.Out(0x40, 0x4D);             // 19886
    WaitUntil(machine, 20'000'000);  // frame 1 shows the default table
    // Two changes within one frame make one visible table; an unchanged
    // frame adds nothing.
    cpu.Out(0x3C8, 0);
    for (int v : {1, 2, 3}) cpu.Out(0x3C9, uint8_t(v));
    cpu.Out(0x3C8, 255);
    for (int v : {4, 5, 6}) cpu.Out(0x3C9, uint8_t(v));
    // Refreshes fall at about 28.5, 42.8 and 57.1 ms in this stretch. The first shows both colour
    // changes, and the other two find nothing new to record.
    WaitUntil(machine, 60'000'000);
  }
  std::vector<std::string> lines = TraceLines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "{\"t\":0.000000100,\"type\":\"mode\",\"mode\":19}");
  EXPECT_TRUE(Has(lines[1], "\"type\":\"pit\",\"mode\":3,\"divisor\":19886}")) << lines[1];
  // Times are rounded up to a whole nanosecond: one frame is 14268123.14 ns and is written as
  // 0.014268124. The table is in hex, six digits a register, so it begins with black and then
  // 00002a, blue 42.
  EXPECT_TRUE(Has(lines[2], "{\"t\":0.014268124,\"type\":\"dac\",\"table\":\"00000000002a"))
      << lines[2];
  EXPECT_TRUE(Has(lines[3], "{\"t\":0.028536247,\"type\":\"dac\",\"table\":\"010203000"))
      << lines[3];
  // Register 255 comes last, so its three values close the table.
  EXPECT_TRUE(Has(lines[3], "000000040506\"}")) << lines[3];
  // Equal length shows that the second line also carries the full table and not just the two
  // changed registers.
  EXPECT_EQ(lines[3].size(), lines[2].size());
}

}  // namespace
}  // namespace tovek
