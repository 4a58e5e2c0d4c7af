// The window runs the machine on the host's clock. A host sleep ends later than
// asked, often by more than the 64 us the vertical retrace lasts; a program that
// waits for each retrace must still find the next one, not one some frames on.
// Between refreshes the machine runs ahead of the host instead of sleeping to
// every edge of the status register; the host sees nothing of it earlier for
// that.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine/machine.h"
#include "machine/vga.h"
#include "tests/machine/dos/dos_test_support.h"

namespace tovek {
namespace {

constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;

MachineConfig RealClockConfig() {
  MachineConfig config;
  config.driveC = TOVEK_TEST_DIST_DIR;
  config.clock = ClockKind::kReal;
  config.sound = SoundCardKind::kNone;
  return config;
}

void WaitForRetrace(Bus& bus) {
  while (bus.In(kStatusPort) & kRetraceBit) {
  }
  while (!(bus.In(kStatusPort) & kRetraceBit)) {
  }
}

// How soon after its own time, by the host's clock, each refresh was handed over.
class RefreshWatch final : public Frontend {
 public:
  void Refresh(const VideoFrame& frame) override {
    ++refreshes;
    earliest = std::min(earliest, clock->HostNow() - frame.time);
  }
  bool LooksAtPicture() const override { return false; }

  const Clock* clock = nullptr;
  int refreshes = 0;
  Nanos earliest = kNever;
};

TEST(RealClockRun, EachRetraceWaitedForIsTheNextOne) {
  Machine machine(RealClockConfig());
  constexpr uint64_t kRetraces = 20;
  ASSERT_EQ(machine.RunProgram("PATTERN.EXE", " frames=20"), 0);
  // The count is of refreshes begun; the last retrace's refresh is still to come.
  uint64_t refreshes = machine.vga().Snapshot().number + 1;
  EXPECT_GE(refreshes, kRetraces);
  // Setting the mode and drawing take a refresh or two; a wake-up that misses
  // the retrace costs a whole one. The host may be busy now and then.
  EXPECT_LT(refreshes, kRetraces * 3 / 2) << "retraces were missed";
}

TEST(RealClockRun, AHeldPictureWakesTheHostAboutOnceARefresh) {
  struct Case {
    const char* what;
    const char* tail;
  };
  // The retrace wait sleeps to each frame's start, where the host is shown the
  // refresh; the blanking, the retrace's edges and the timer's ticks before the
  // next one are run ahead to. A wait on the timer's count looks again every
  // millisecond, also ahead of the host.
  const Case cases[] = {{"the retrace", " frames=40"}, {"the timer", " frames=1 ticks=10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine(RealClockConfig());
    ASSERT_EQ(machine.RunProgram("PATTERN.EXE", c.tail), 0);
    const uint64_t refreshes = machine.vga().Snapshot().number + 1;
    // Setting the mode and drawing may add a sleep.
    EXPECT_LE(machine.clock().sleeps(), refreshes + 2);
    EXPECT_GE(machine.clock().sleeps(), refreshes / 4) << "the machine did not sleep";
  }
}

TEST(RealClockRun, NoRefreshIsHandedOverBeforeTheHostReachesIt) {
  struct Case {
    const char* what;
    bool busy;
  };
  // After a retrace the clock leads the host. A program that goes on waiting
  // sleeps to the next refresh; one that works through it without waiting
  // must be held at it until the host gets there.
  const Case cases[] = {{"waiting", false}, {"busy", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefreshWatch watch;
    Machine machine(RealClockConfig(), &watch);
    watch.clock = &machine.clock();
    bool led = false;
    machine.dos().RegisterProgram("TEST.EXE", dos_test::Program([&](Bus& bus) {
                                    // A wake-up late by most of a frame leaves no lead: another
                                    // retrace then.
                                    for (int i = 0; i < 10 && !led; ++i) {
                                      WaitForRetrace(bus);
                                      led = machine.Now() > machine.clock().HostNow();
                                    }
                                    const int until = watch.refreshes + 3;
                                    while (watch.refreshes < until) {
                                      if (c.busy) {
                                        bus.ReadByte(0x0040, 0x006C);
                                      } else {
                                        WaitForRetrace(bus);
                                      }
                                    }
                                  }),
                                  dos_test::kSmallProgram);
    ASSERT_EQ(machine.RunProgram("TEST.EXE", ""), 0);
    EXPECT_TRUE(led) << "the clock never ran ahead";
    EXPECT_GE(watch.earliest, 0) << "a refresh was handed over before the host reached it";
  }
}

}  // namespace
}  // namespace tovek
