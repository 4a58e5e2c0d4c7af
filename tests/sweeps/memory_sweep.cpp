// Conventional memory from 640 KB down to 64 KB in 8 KB steps, with 1 KB steps
// wherever the end of the run changes between two of them; extended memory on
// both sides of what the Sound Blaster mode needs. Every run ends in one of the
// ways that lack of memory may end it, and in no other; and up to its message
// the demo shows what a run with all the memory shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "demo/timeline/demo_main.h"
#include "host/time_limit.h"
#include "machine/frontend.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/song_stand_in.h"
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

// Every refresh of a run, as a hash of its picture and DAC table; refreshes in
// text mode count as 0. A run that ends at its machine-time bound stops.
class RefreshHashes final : public Frontend {
 public:
  void Refresh(const VideoFrame& frame) override {
    uint64_t hash = 0;
    if (frame.mode == VideoMode::kGraphics) {
      auto bytes = [](const auto& a) {
        return std::string_view(reinterpret_cast<const char*>(a.data()), a.size());
      };
      hash = std::hash<std::string_view>{}(bytes(frame.pixels)) * 31 +
             std::hash<std::string_view>{}(bytes(frame.dac)) + 1;
    }
    hashes.push_back(hash);
    limit_.Refresh(frame);
  }
  void ServiceHost(Keyboard& keyboard) override { limit_.ServiceHost(keyboard); }
  std::vector<uint64_t> hashes;

 private:
  TimeLimit limit_{Nanos(kMachineBoundSeconds) * 1'000'000'000};
};

// The demo program alone on `kb` KB of conventional memory, with the data files
// loose on C:.
std::vector<uint64_t> DemoRefreshes(uint32_t kb, std::string* console) {
  MachineConfig config;
  config.memoryKb = kb;
  RefreshHashes refreshes;
  demo_test::DemoProbe probe(config, &refreshes);
  const std::filesystem::path data = std::filesystem::path(TOVEK_BINARY_DIR) / "data";
  for (const auto& entry : std::filesystem::directory_iterator(data))
    if (entry.path().extension() == ".dat")
      std::filesystem::copy_file(
          entry.path(), std::filesystem::path(probe.folder().path()) / entry.path().filename());
  demo_test::SongStandIn song;
  probe.RunUntilExit([&] {
    probe.recorder().record = false;
    song.Install(probe.machine());
    demo::DemoProgram();
  });
  *console = probe.console;
  return refreshes.hashes;
}

// With too little memory the demo shows, up to its message, exactly what it
// shows with all 640 KB: no picture drawn from memory it did not get.
class MemoryPictures : public ::testing::TestWithParam<int> {};

TEST_P(MemoryPictures, BeforeTheMessageEveryRefreshIsThatOfAFullRun) {
  std::string console;
  const std::vector<uint64_t> full = DemoRefreshes(640, &console);
  ASSERT_EQ(console, "");
  const std::vector<uint64_t> shown = DemoRefreshes(uint32_t(GetParam()), &console);
  ASSERT_TRUE(console.empty() || console == "No hay memoria suficiente\r\n") << console;
  for (size_t i = 0; i < shown.size() && i < full.size(); ++i) {
    if (shown[i] == 0) continue;  // text mode: the message
    ASSERT_EQ(shown[i], full[i]) << "refresh " << i << " differs from a full run's";
  }
  if (console.empty()) {
    EXPECT_EQ(shown, full);
  }
}

INSTANTIATE_TEST_SUITE_P(From640To64, MemoryPictures, ::testing::ValuesIn(Steps()),
                         [](const auto& param) { return std::to_string(param.param) + "KB"; });

}  // namespace
}  // namespace tovek::sweep
