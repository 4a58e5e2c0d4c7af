// Conventional memory from 640 KB down to 64 KB in 8 KB steps, with 1 KB steps
// wherever the end of the run changes between two of them; extended memory on
// both sides of what the Sound Blaster mode needs. Every run ends in one of the
// ways that lack of memory may end it, and in no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sweeps/whole_runs.h"

namespace tovek::sweep {
namespace {

// The ends that a run with too little memory may have, from most to least.
enum class MemoryEnd {
  kCompletes,          // the demo plays to its end, the launcher shows its screen
  kNoMemory,           // the demo's "No hay memoria suficiente", then the screen
  kDemoNotLoaded,      // the demo program cannot be started: the screen alone
  kLauncherNotLoaded,  // the launcher itself cannot be started
  kOther,
};

const char* EndName(MemoryEnd end) {
  static const char* const kNames[] = {"completes", "No hay memoria suficiente", "demo not started",
                                       "launcher not started", "other"};
  return kNames[int(end)];
}

MemoryEnd Classify(const RunEnd& end) {
  if (end.killedAtBound) return MemoryEnd::kOther;
  if (end.status == 127 &&
      end.err.find("cannot start TOVEK.EXE: not enough memory") != std::string::npos)
    return MemoryEnd::kLauncherNotLoaded;
  if (end.status != 0 || !end.endScreen) return MemoryEnd::kOther;
  if (end.err.find("TOVEK.OVL could not be started: not enough memory") != std::string::npos)
    return MemoryEnd::kDemoNotLoaded;
  if (end.demoMessage == "No hay memoria suficiente") return MemoryEnd::kNoMemory;
  if (end.demoMessage.empty() && end.err.empty()) return MemoryEnd::kCompletes;
  return MemoryEnd::kOther;
}

MemoryEnd RunWithMemory(const DistCopy& dist, int kb) {
  const RunEnd end = RunWhole(dist, {"--memory", std::to_string(kb)});
  const MemoryEnd kind = Classify(end);
  EXPECT_NE(kind, MemoryEnd::kOther) << kb << " KB: status " << end.status << ", " << end.err;
  return kind;
}

// One 8 KB step from `top` KB down: both ends, and every 1 KB between them when
// they differ. Less memory never ends a run better than more.
class MemorySweep : public ::testing::TestWithParam<int> {};

TEST_P(MemorySweep, EndsWithTheDemoOrForLackOfMemory) {
  const int top = GetParam(), bottom = top - 8;
  DistCopy dist;
  MemoryEnd above = RunWithMemory(dist, top);
  const MemoryEnd below = RunWithMemory(dist, bottom);
  EXPECT_LE(int(above), int(below))
      << top << " KB: " << EndName(above) << ", " << bottom << " KB: " << EndName(below);
  if (above == below) return;
  for (int kb = top - 1; kb > bottom; --kb) {
    const MemoryEnd here = RunWithMemory(dist, kb);
    EXPECT_LE(int(above), int(here))
        << kb << " KB: " << EndName(here) << " below " << EndName(above);
    above = here;
  }
  EXPECT_LE(int(above), int(below));
}

std::vector<int> Steps() {
  std::vector<int> tops;
  for (int kb = 640; kb > 64; kb -= 8) tops.push_back(kb);
  return tops;
}

INSTANTIATE_TEST_SUITE_P(From640To64, MemorySweep, ::testing::ValuesIn(Steps()),
                         [](const auto& param) { return std::to_string(param.param) + "KB"; });

// The Sound Blaster needs 489 KB of extended memory: with less the launcher
// refuses with its message and code 2, with that much or more the demo plays.
TEST(ExtendedMemorySweep, SoundBlasterModeStartsFrom489KB) {
  DistCopy dist;
  for (int kb : {0, 64, 488, 489, 490, 1024, 16384}) {
    SCOPED_TRACE(kb);
    const RunEnd end = RunWhole(dist, {"--sound", "sb", "--xms", std::to_string(kb)});
    EXPECT_FALSE(end.killedAtBound);
    if (kb < 489) {
      EXPECT_EQ(end.status, 2) << end.err;
      EXPECT_NE(end.out.find("at least 489 Kb free of Extended"), std::string::npos) << end.out;
      EXPECT_FALSE(end.endScreen);
    } else {
      EXPECT_EQ(end.status, 0) << end.err;
      EXPECT_TRUE(end.endScreen);
      EXPECT_EQ(end.demoMessage, "") << end.err;
    }
  }
}

}  // namespace
}  // namespace tovek::sweep
