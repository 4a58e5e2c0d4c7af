#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/runtime/second_core.h"

namespace demo_test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DemoSecondCore, WithoutASecondCoreBothJobsRunOnTheCallerInTurn) {
  demo::SecondCore core(false);
  EXPECT_FALSE(core.Enabled());
  std::vector<int> order;
  std::thread::id besideOn, ownOn;
  core.Share(
      [&] {
        besideOn = std::this_thread::get_id();
        order.push_back(2);
      },
      [&] {
        ownOn = std::this_thread::get_id();
        order.push_back(1);
      });
  EXPECT_EQ(besideOn, std::this_thread::get_id());
  EXPECT_EQ(ownOn, std::this_thread::get_id());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Shares a job whose own part is held until the job beside it has run (for
// at most 10 s), so that the caller cannot take it back: the thread the job
// beside ran on, and whether it had run by the end of the caller's own.
struct Beside {
  std::thread::id ranOn;
  bool ranWhileOwnRan = false;
};
Beside ShareHeldForTheJobBeside(demo::SecondCore& core) {
  std::atomic<bool> besideRan{false};
  Beside beside;
  core.Share(
      [&] {
        beside.ranOn = std::this_thread::get_id();
        besideRan.store(true);
      },
      [&] {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!besideRan.load() && Clock::now() < deadline) std::this_thread::yield();
        beside.ranWhileOwnRan = besideRan.load();
      });
  return beside;
}

TEST(DemoSecondCore, TheJobBesideRunsOnAnotherThreadWhileTheCallersOwnRuns) {
  demo::SecondCore core(true);
  const Beside beside = ShareHeldForTheJobBeside(core);
  EXPECT_TRUE(beside.ranWhileOwnRan);
  EXPECT_NE(beside.ranOn, std::this_thread::get_id());
}

TEST(DemoSecondCore, AJobLongAfterTheLastStaysTheCallersAndOneRightAfterGoesBeside) {
  // A window's frames come 14 ms apart: the second core, asleep by then, is
  // not woken for them.
  demo::SecondCore core(true);
  core.Share([] {}, [] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread::id besideOn;
  core.Share([&] { besideOn = std::this_thread::get_id(); }, [] {});
  EXPECT_EQ(besideOn, std::this_thread::get_id());
  // Right after it, the job is handed over again.
  EXPECT_NE(ShareHeldForTheJobBeside(core).ranOn, std::this_thread::get_id());
}

TEST(DemoSecondCore, ManyJobsInARowEachRunOnceAndAreDoneOnReturn) {
  // Back to back (the second core spinning), and after pauses longer than
  // its spin (the second core asleep, the jobs the caller's).
  struct Case {
    const char* what;
    int jobs;
    std::chrono::microseconds pause;
  };
  const Case cases[] = {{"back to back", 20000, std::chrono::microseconds(0)},
                        {"after pauses", 60, std::chrono::microseconds(2000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    demo::SecondCore core(true);
    std::vector<int> beside(size_t(c.jobs), 0), own(size_t(c.jobs), 0);
    for (int i = 0; i < c.jobs; ++i) {
      core.Share([&] { beside[size_t(i)] += i + 1; }, [&] { own[size_t(i)] += i + 1; });
      // What the job wrote is there once Share returns.
      ASSERT_EQ(beside[size_t(i)], i + 1) << i;
      ASSERT_EQ(own[size_t(i)], i + 1) << i;
      if (c.pause.count()) std::this_thread::sleep_for(c.pause);
    }
  }
}

TEST(DemoSecondCore, EndsCleanlyWhetherUsedOrNotAndJustAfterAJob) {
  for (int round = 0; round < 50; ++round) {
    demo::SecondCore unused(true);
    demo::SecondCore used(true);
    int n = 0;
    used.Share([&] { ++n; }, [] {});
    EXPECT_EQ(n, 1);
  }
  auto asleep = std::make_unique<demo::SecondCore>(true);
  asleep->Share([] {}, [] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  asleep.reset();
}

TEST(DemoSecondCore, AForkedChildRunsItsJobsWithoutTheParentsThread) {
  demo::SecondCore core(true);
  core.Share([] {}, [] {});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A job left for a thread that is not there would wait for ever.
    alarm(10);
    int n = 0;
    for (int i = 0; i < 100; ++i) core.Share([&] { ++n; }, [] {});
    _exit(n == 100 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  int n = 0;
  core.Share([&] { ++n; }, [] {});
  EXPECT_EQ(n, 1);
}

TEST(DemoSecondCore, OneProgramCoreInTheHostsEnvironmentKeepsEveryJobOnTheCaller) {
  const char* before = std::getenv("TOVEK_PROGRAM_CORES");
  const std::string saved = before ? before : "";
  setenv("TOVEK_PROGRAM_CORES", "1", 1);
  EXPECT_FALSE(demo::HostOffersSecondCore());
  unsetenv("TOVEK_PROGRAM_CORES");
  const bool offered = demo::HostOffersSecondCore();
  cpu_set_t usable;
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  EXPECT_EQ(offered, CPU_COUNT(&usable) > 1);
  if (before) setenv("TOVEK_PROGRAM_CORES", saved.c_str(), 1);
}

}  // namespace
}  // namespace demo_test
