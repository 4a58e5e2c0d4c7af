#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"

namespace tovek {
namespace {

constexpr uint16_t kStatus = 0x3DA;
constexpr uint8_t kRetrace = 0x08;
constexpr uint8_t kDisabled = 0x01;

TEST(VgaRetrace, FrameOf14268MicrosecondsWithATwoLineRetrace) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  std::vector<Nanos> starts, ends;
  int reads = 0;
  bool before = cpu.In(kStatus) & kRetrace;
  while (starts.size() < 101) {
    uint8_t status = cpu.In(kStatus);
    ++reads;
    bool now = status & kRetrace;
    if (now) {
      EXPECT_TRUE(status & kDisabled) << "the display is blank during the retrace";
    }
    if (now && !before) starts.push_back(machine.Now());
    if (!now && before) ends.push_back(machine.Now());
    before = now;
  }
  // 800 x 449 dots at 25.175 MHz.
  double period = double(starts.back() - starts.front()) / 100.0;
  EXPECT_NEAR(period, 14268123.1, 1.0);
  EXPECT_NEAR(1e9 / period, 70.086, 0.0005);
  // Two lines of 800 dots: 63.555 us.
  ASSERT_GE(ends.size(), 100u);
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    Nanos end = ends[ends[0] < starts[0] ? i + 1 : i];
    EXPECT_NEAR(double(end - starts[i]), 63555.1, 1.0) << "retrace " << i;
  }
  // A read loop waiting for an edge idles towards it (in steps of at most a
  // millisecond) instead of spinning through 140000 reads a frame.
  EXPECT_LT(reads, 100 * 60);
}

TEST(VgaRetrace, DisplayDisabledFromTheEndOfTheVisibleLines) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  while (!(cpu.In(kStatus) & kRetrace)) {
  }
  while (cpu.In(kStatus) & kRetrace) {
  }
  // The scan of a frame has begun: the display stays on for 400 lines.
  Nanos frameStart = machine.Now();
  while (!(cpu.In(kStatus) & kDisabled)) {
  }
  Nanos blankStart = machine.Now();
  EXPECT_EQ(cpu.In(kStatus) & kRetrace, 0) << "blanking begins well before the retrace";
  while (!(cpu.In(kStatus) & kRetrace)) {
    EXPECT_TRUE(cpu.In(kStatus) & kDisabled);
  }
  Nanos retraceStart = machine.Now();
  // 400 and 47 lines of 31.777 us.
  EXPECT_NEAR(double(blankStart - frameStart), 400 * 31777.6, 300.0);
  EXPECT_NEAR(double(retraceStart - blankStart), 47 * 31777.6, 300.0);
}

}  // namespace
}  // namespace tovek
