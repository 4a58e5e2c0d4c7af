/*
 * Checks the music calls by putting a callback on INT 63h inside the probe's machine. Each call
 * the program makes lands in the gateway, which logs the pushed function number and answers in AX;
 * the tests then compare the log with the calls they expect.
 */
#include <algorithm>
#include <vector>

#include "demo/runtime/music.h"
#include "doslib/interrupts.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

// A stand-in for the launcher's gateway: notes the word the caller pushed (above
// the INT's return frame) and hands out play positions from a list, the last
// one again and again.
struct Gateway {
  std::vector<uint16_t> positions;
  std::vector<uint16_t> functions;

  void Install() {
    // The callback holds this, so the Gateway must outlive the run that installed it.
    dos::SetVector(0x63, dos::bus().MakeCallback(
                             [this](tovek::Bus& bus) {
                               tovek::Registers& r = bus.regs();
                               // INT pushes flags, CS and IP, 6 bytes in all, so the word pushed
                               // just before it is at SP + 6.
                               functions.push_back(*reinterpret_cast<uint16_t*>(
                                   bus.Linear(r.ss, uint16_t(r.sp + 6))));
                               // The call is already logged, so the size is at least 1; positions
                               // must not be empty, or the index would wrap. With two positions
                               // the third call gives min(3, 2) - 1 = 1, the last one again.
                               size_t at = std::min(functions.size(), positions.size()) - 1;
                               r.ax = positions[at];
                             },
                             tovek::CallbackReturn::kIret));
  }
};

TEST(DemoMusic, DriverCallsPushTheFunctionAndDropItAgain) {
  DemoProbe probe;
  Gateway gateway{{0x0728}, {}};
  probe.Run([&] {
    gateway.Install();
    uint16_t sp = dos::regs().sp;
    demo::MusicStart();
    EXPECT_EQ(demo::MusicPosition(), 0x0728);
    demo::MusicStop();
    EXPECT_EQ(dos::regs().sp, sp);
  });
  EXPECT_EQ(gateway.functions, (std::vector<uint16_t>{3, 13, 4}));
}

TEST(DemoMusic, WaitCallsThePositionUntilItReachesTheThreshold) {
  struct Case {
    std::vector<uint16_t> positions;
    uint16_t threshold;
    size_t calls;
  };
  // The last case jumps from 09FFh to 0A3Fh and never equals 0A00h: the wait has to end on any
  // position at or past the threshold.
  const Case cases[] = {
      {{0x1400}, 0x1300, 1},  // already passed: one call
      {{0x1300}, 0x1300, 1},
      {{0x0000, 0x12FF, 0x1300}, 0x1300, 3},
      {{0x09FF, 0x0A3F}, 0x0A00, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.threshold << " after " << c.calls);
    DemoProbe probe;
    Gateway gateway{c.positions, {}};
    probe.Run([&] {
      gateway.Install();
      demo::WaitForMusic(c.threshold);
    });
    EXPECT_EQ(gateway.functions, std::vector<uint16_t>(c.calls, 13));
  }
}

}  // namespace
}  // namespace demo_test
