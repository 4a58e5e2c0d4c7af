// The watchdog over a machine's run: a program stuck in its own code is given
// up with a fault that names it; one that keeps making bus calls, or whose
// machine waits on the host, is left alone however long it takes.
#include "host/bus_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/frontend.h"
#include "machine/machine.h"
#include "tests/machine/dos/dos_test_support.h"

namespace tovek {
namespace {

using namespace std::chrono_literals;
using dos_test::kSmallProgram;

constexpr auto kTimeout = 200ms;

// A frontend that keeps the machine waiting on the host at its first refresh.
class SlowFrontend : public Frontend {
 public:
  void Refresh(const VideoFrame&) override {
    if (!waited_) std::this_thread::sleep_for(3 * kTimeout);
    waited_ = true;
  }

 private:
  bool waited_ = false;
};

void WaitRetraces(Bus& bus, int count) {
  for (int i = 0; i < count; ++i) {
    while (bus.In(0x3DA) & 8) {
    }
    while (!(bus.In(0x3DA) & 8)) {
    }
  }
}

TEST(BusWatchdog, LeavesAProgramThatAnswersOrWaitsOnTheHostAlone) {
  struct Case {
    const char* what;
    std::function<void(Bus&)> program;
    bool slowFrontend;
  } cases[] = {
      {"bus calls for three timeouts of host time",
       [](Bus& bus) {
         const auto end = std::chrono::steady_clock::now() + 3 * kTimeout;
         while (std::chrono::steady_clock::now() < end) bus.In(0x3DA);
       },
       false},
      {"a frontend that takes three timeouts", [](Bus& bus) { WaitRetraces(bus, 3); }, true},
  };
  for (const Case& c : cases) {
    dos_test::ScratchFolder folder;
    SlowFrontend slow;
    Machine machine(dos_test::ConfigFor(folder), c.slowFrontend ? &slow : nullptr);
    machine.dos().RegisterProgram("WORK.EXE", c.program, kSmallProgram);
    EXPECT_EQ(RunWatched(
                  machine, [&] { return machine.RunProgram("WORK.EXE", ""); }, kTimeout),
              0)
        << c.what;
    EXPECT_FALSE(machine.held()) << c.what;
  }
}

TEST(BusWatchdog, PassesOnWhatTheRunThrows) {
  dos_test::ScratchFolder folder;
  Machine machine(dos_test::ConfigFor(folder));
  machine.dos().RegisterProgram(
      "BAD.EXE", [](Bus&) { throw MachineFault("invalid opcode"); }, kSmallProgram);
  EXPECT_THROW(RunWatched(
                   machine, [&] { return machine.RunProgram("BAD.EXE", ""); }, kTimeout),
               MachineFault);
}

TEST(BusWatchdog, GivesUpAProgramStuckInItsOwnCodeAndNamesIt) {
  static std::atomic<bool> release{false};
  // Its thread stays held inside the machine once released: the machine is
  // never taken apart, as the host ends its process instead.
  static dos_test::ScratchFolder* folder = new dos_test::ScratchFolder;
  static Machine* machine = new Machine(dos_test::ConfigFor(*folder));
  machine->dos().RegisterProgram(
      "SPIN.EXE",
      [](Bus&) {
        while (!release.load()) {
        }
      },
      kSmallProgram);
  const auto start = std::chrono::steady_clock::now();
  try {
    RunWatched(
        *machine, [] { return machine->RunProgram("SPIN.EXE", ""); }, kTimeout);
    ADD_FAILURE() << "returned";
  } catch (const MachineFault& fault) {
    EXPECT_STREQ(fault.what(), "no bus cycle for 0.2 s: the program stopped answering in SPIN.EXE");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, kTimeout);
  EXPECT_TRUE(machine->held());
  release = true;
}

}  // namespace
}  // namespace tovek
