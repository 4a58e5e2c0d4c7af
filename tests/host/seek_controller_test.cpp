// The player's seeks and pauses land on the uninterrupted run's pictures: a
// whole run of the distribution, driven through a mix of seeks, pauses and
// single refreshes, shows at each target what a headless screenshot of an
// uninterrupted run shows there, byte for byte.
#include "host/player/seek_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <variant>

#include "host/files/screenshots.h"
#include "host/video/console_font.h"
#include "machine/faults.h"
#include "machine/vga.h"
#include "machine/vga_timing.h"
#include "tests/host/player_run.h"
#include "tests/host/read_png.h"
#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

Nanos RefreshTime(int64_t n) {
  return vga_timing::TimeOfDot(n * vga_timing::kDotsPerFrame);
}

// The refresh on screen at t: the last one that began at or before it.
int64_t RefreshAt(Nanos t) {
  int64_t n = t / RefreshTime(1);
  while (RefreshTime(n + 1) <= t) ++n;
  while (RefreshTime(n) > t) --n;
  return n;
}

// What the window would show: the latest refresh handed over; it pauses the
// run once a refresh from `pauseFrom` on has been shown.
class Screen final : public Frontend {
 public:
  explicit Screen(SeekController*& controller) : controller_(controller) {}
  void Refresh(const VideoFrame& frame) override {
    std::lock_guard lock(mutex_);
    last_ = frame;
    ++shown_;
    if (pauseFrom_ >= 0 && frame.time >= pauseFrom_) {
      pauseFrom_ = -1;
      controller_->TogglePause();
    }
  }
  void PauseFrom(Nanos t) {
    std::lock_guard lock(mutex_);
    pauseFrom_ = t;
  }
  VideoFrame last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  uint64_t shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  SeekController*& controller_;
  std::mutex mutex_;
  VideoFrame last_;
  uint64_t shown_ = 0;
  Nanos pauseFrom_ = -1;
};

// One action of the user's, taken on a paused run.
struct SeekTo {
  Nanos target;
};
struct SeekBy {
  Nanos delta;
};
struct Steps {
  int count;
};
struct PlayUntil {  // resume, and pause again from that time on
  Nanos time;
};
struct NextEntry {};
using Action = std::variant<SeekTo, SeekBy, Steps, PlayUntil, NextEntry>;

class SeekControllerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    font_ = LoadConsoleFont(kDefaultConsoleFont, error);
    run_ = std::make_unique<test::PlayerRun>(&screen_);
    controller_ = &run_->controller();
  }

  // Until the run is held again with nothing under way.
  void Settle(uint64_t shownBefore, bool moves) {
    for (int i = 0; i < 20000; ++i) {
      PlayerStatus s = controller_->status();
      if (s.paused && !s.seeking && (!moves || screen_.shown() > shownBefore)) {
        // A held run shows nothing more.
        uint64_t shown = screen_.shown();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (screen_.shown() == shown && controller_->status().paused) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the run did not settle";
  }

  void Take(const Action& action) {
    const uint64_t before = screen_.shown();
    if (auto* a = std::get_if<SeekTo>(&action)) controller_->SeekTo(a->target);
    if (auto* a = std::get_if<SeekBy>(&action)) controller_->SeekBy(a->delta);
    if (std::holds_alternative<NextEntry>(action)) controller_->SeekEntry(+1);
    if (auto* a = std::get_if<Steps>(&action)) {
      for (int i = 0; i < a->count; ++i) {
        const uint64_t n = screen_.shown();
        controller_->Step();
        Settle(n, true);
      }
      return;
    }
    if (auto* a = std::get_if<PlayUntil>(&action)) {
      screen_.PauseFrom(a->time);
      controller_->TogglePause();
    }
    Settle(before,
           !std::holds_alternative<SeekTo>(action) && !std::holds_alternative<SeekBy>(action));
  }

  std::optional<ConsoleFont> font_;
  SeekController* controller_ = nullptr;
  Screen screen_{controller_};
  std::unique_ptr<test::PlayerRun> run_;
};

TEST_F(SeekControllerRun, EveryMixOfSeeksAndPausesLandsOnTheUninterruptedRunsPicture) {
  std::mt19937_64 random(23);
  auto between = [&](double from, double to) {
    return Nanos(std::uniform_real_distribution<double>(from, to)(random) * 1e9);
  };
  const Nanos s = kNanosPerSecond;
  // Each mix ends at a time the test knows in advance: a seek's target, or
  // the refresh a pause or a step ends on.
  struct Mix {
    std::vector<Action> actions;
    Nanos at;  // where the run then is
  };
  std::vector<Mix> mixes;
  Nanos t = between(20, 30);
  mixes.push_back({{SeekTo{t}}, t});  // forward, from the machine that runs
  t = between(2, 10);
  mixes.push_back({{SeekTo{t}}, t});  // backward: replayed from the start
  t = between(60, 70);
  mixes.push_back({{SeekTo{t - 5 * s}, SeekBy{5 * s}}, t});
  t = between(30, 50);
  mixes.push_back({{SeekTo{t + 30 * s}, SeekBy{-30 * s}}, t});
  t = between(70, 75);
  mixes.push_back({{SeekTo{t}, Steps{3}}, RefreshTime(RefreshAt(t) + 3)});
  t = between(80, 82);
  mixes.push_back({{PlayUntil{t}}, RefreshTime(RefreshAt(t - 1) + 1)});
  t = between(85, 90);
  mixes.push_back({{PlayUntil{t - 2 * s}, SeekTo{t}}, t});
  t = between(100, 110);
  mixes.push_back({{SeekTo{t - 40 * s}, PlayUntil{t - 39 * s}, SeekBy{39 * s}},
                   RefreshTime(RefreshAt(t - 39 * s - 1) + 1) + 39 * s});
  // The next entry after the torus's start: the second animated object's.
  mixes.push_back({{SeekTo{81 * s}, NextEntry{}}, 0});
  t = between(135, 143);
  mixes.push_back({{SeekTo{t}, Steps{1}, SeekTo{t}}, t});
  // Back to the very start of a refresh: that refresh is the picture there.
  t = RefreshTime(RefreshAt(between(10, 20)));
  mixes.push_back({{SeekTo{t}}, t});

  SceneTimeline timeline;
  timeline.entries = {{80'500'000'000, "torus"}, {92'347'500'000, "second animated object"}};
  timeline.length = 144 * s;
  controller_->SetTimeline(timeline);
  mixes[8].at = timeline.entries[1].start;

  auto dir = std::filesystem::temp_directory_path() / ("tovek-seek-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> args = {"--headless", "--no-screen"};
  for (size_t i = 0; i < mixes.size(); ++i) {
    char shot[64];
    std::snprintf(shot, sizeof shot, "%.9f=", double(mixes[i].at) / 1e9);
    args.push_back("--screenshot");
    args.push_back(shot + (dir / (std::to_string(i) + ".png")).string());
  }
  auto reference = test::RunTovek(args);
  ASSERT_EQ(reference.status, 0) << reference.err;

  Settle(0, false);
  for (size_t i = 0; i < mixes.size(); ++i) {
    SCOPED_TRACE("mix " + std::to_string(i));
    for (const Action& action : mixes[i].actions) Take(action);
    EXPECT_EQ(controller_->status().time, mixes[i].at);
    const VideoFrame shown = screen_.last();
    EXPECT_LE(shown.time, mixes[i].at);
    EXPECT_GT(shown.time + RefreshTime(1), mixes[i].at);
    auto expected = test::ReadPng((dir / (std::to_string(i) + ".png")).string());
    ASSERT_TRUE(expected);
    RgbImage image = ScreenshotImage(shown, font_ ? &*font_ : nullptr);
    EXPECT_TRUE(image.rgb == expected->rgb) << "at " << double(mixes[i].at) / 1e9 << " s";
  }
  std::filesystem::remove_all(dir);
}

TEST_F(SeekControllerRun, ASeekPastTheEndLandsOnTheCreditsAndASeekBackReplaysFromThere) {
  // One machine at a time: the programs' state is the process's.
  run_.reset();
  run_ = std::make_unique<test::PlayerRun>(&screen_, true);
  controller_ = &run_->controller();
  Settle(0, false);
  controller_->SeekTo(400 * kNanosPerSecond);
  // The whole run is played ahead first: bounded generously for a loaded or
  // instrumented build.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!controller_->status().ended && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(controller_->status().ended);
  EXPECT_EQ(controller_->machine().vga().Snapshot().mode, VideoMode::kText);
  controller_->SeekTo(10 * kNanosPerSecond);
  Settle(0, false);
  EXPECT_FALSE(controller_->status().ended);
  EXPECT_EQ(controller_->status().time, 10 * kNanosPerSecond);
  EXPECT_EQ(screen_.last().mode, VideoMode::kGraphics);
}

// A host with no thread beside the machine's: the commands come from the
// source that the machine thread asks, and a paused run waits in it.
TEST(SeekController, ACommandSourceDrivesARunFromTheMachineThreadAlone) {
  SeekController* controller = nullptr;
  Screen screen(controller);
  SeekController player(&screen, nullptr, ClockKind::kVirtual);
  controller = &player;
  player.TogglePause();
  const Nanos forward = 30 * kNanosPerSecond;
  const Nanos back = 10 * kNanosPerSecond;
  std::vector<Nanos> heldAt;
  std::vector<Nanos> shownAt;
  int asked = 0;
  player.SetCommandSource([&](bool wait) {
    ++asked;
    if (!wait || player.status().seeking) return;
    heldAt.push_back(player.status().time);
    shownAt.push_back(screen.last().time);
    if (heldAt.size() == 1) {
      player.SeekTo(forward);
    } else if (heldAt.size() == 2) {
      player.SeekTo(back);  // a replay from the start
    } else {
      throw PowerOff{0};  // the host ends the run
    }
  });
  auto make = [&](ClockKind clock) {
    MachineConfig config;
    config.driveC = TOVEK_DIST_DIR;
    config.clock = clock;
    config.environment = {"ULTRASND=240,3,3,5,5"};
    return std::make_unique<Machine>(config, &player, player.audio());
  };
  player.Run(make(ClockKind::kVirtual), make, nullptr, [](Machine& machine) {
    try {
      machine.RunProgram("TOVEK.EXE", "");
    } catch (const PowerOff&) {
    }
    return false;
  });
  EXPECT_EQ(heldAt, (std::vector<Nanos>{0, forward, back}));
  ASSERT_EQ(shownAt.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_LE(shownAt[i], heldAt[i]);
    EXPECT_GT(shownAt[i] + RefreshTime(1), heldAt[i]);
  }
  // Asked at every refresh too, far more often than it waited.
  EXPECT_GT(asked, 1000);
}

// Unmetered video memory (--turbo) makes a play-ahead on the virtual clock
// endless: such a run takes no seeks of any kind.
TEST(SeekController, ARunThatRefusesSeeksTakesNone) {
  SeekController player(nullptr, nullptr, ClockKind::kReal);
  player.RefuseSeeks();
  player.SeekTo(50 * kNanosPerSecond);
  player.SeekBy(5 * kNanosPerSecond);
  player.SeekEntry(+1);
  EXPECT_FALSE(player.status().seeking);
  EXPECT_EQ(player.status().target, 0);
}

}  // namespace
}  // namespace tovek
