// The window runs the machine on the host's clock. A host sleep ends later than
// asked, often by more than the 64 us the vertical retrace lasts; a program that
// waits for each retrace must still find the next one, not one some frames on.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

TEST(RealClockRun, EachRetraceWaitedForIsTheNextOne) {
  MachineConfig config;
  config.driveC = TOVEK_TEST_DIST_DIR;
  config.clock = ClockKind::kReal;
  config.sound = SoundCardKind::kNone;
  Machine machine(config);
  constexpr uint64_t kRetraces = 20;
  ASSERT_EQ(machine.RunProgram("PATTERN.EXE", " frames=20"), 0);
  // The count is of refreshes begun; the last retrace's refresh is still to come.
  uint64_t refreshes = machine.vga().Snapshot().number + 1;
  EXPECT_GE(refreshes, kRetraces);
  // Setting the mode and drawing take a refresh or two; a wake-up that misses
  // the retrace costs a whole one. The host may be busy now and then.
  EXPECT_LT(refreshes, kRetraces * 3 / 2) << "retraces were missed";
}

}  // namespace
}  // namespace tovek
