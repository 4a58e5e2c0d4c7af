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

TEST(VgaRetrace, BlankingFrameTheRetrace) {
  Machine machine(MachineConfig{});
  Cpu& cpu = machine.cpu();
  auto waitFor = [&](uint8_t mask, bool set) {
    while (bool(cpu.In(kStatus) & mask) != set) {
    }
    return machine.Now();
  };
  waitFor(kDisabled, true);
  Nanos scanStart = waitFor(kDisabled, false);  // the display comes on: a frame begins
  Nanos blankStart = waitFor(kDisabled, true);
  EXPECT_EQ(cpu.In(kStatus) & kRetrace, 0) << "blanking begins before the retrace";
  Nanos retraceStart = waitFor(kRetrace, true);
  Nanos retraceEnd = waitFor(kRetrace, false);
  EXPECT_TRUE(cpu.In(kStatus) & kDisabled) << "still blank after the retrace";
  Nanos nextScan = waitFor(kDisabled, false);
  // Lines of 31.777 us: 400 shown, 12 blank, 2 of retrace, 35 blank.
  constexpr double kLine = 800 * 40000.0 / 1007;
  EXPECT_NEAR(double(blankStart - scanStart), 400 * kLine, 300.0);
  EXPECT_NEAR(double(retraceStart - blankStart), 12 * kLine, 300.0);
  EXPECT_NEAR(double(retraceEnd - retraceStart), 2 * kLine, 300.0);
  EXPECT_NEAR(double(nextScan - retraceEnd), 35 * kLine, 300.0);
}

}  // namespace
}  // namespace tovek
