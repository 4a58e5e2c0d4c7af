// --start-at: a run played ahead and handed over shows and sounds from the
// hand-over exactly as an uninterrupted run does at the same machine time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>

#include "host/audio/hand_over_audio_sink.h"
#include "machine/vga_timing.h"
#include "tests/host/run_tovek.h"
#include "tests/support/counting_source.h"

namespace tovek {
namespace {

using test::CountingSource;

TEST(HandOverAudioSink, TheChosenSinkTakesTheSongOnFromTheFrameDueAndHeardFramesCountOn) {
  struct Block {
    Nanos start;
    int16_t first;
  };
  std::vector<Block> blocks;
  ClockedAudioSink after;
  after.SetConsumer([&](const AudioBlock& b) { blocks.push_back({b.start, b.interleaved[0]}); });
  HandOverAudioSink sink(&after);
  CountingSource song(1000, 1);
  sink.AdvanceTo(2'000'000);  // the music starts at 2 ms
  sink.Attach(&song);
  sink.AdvanceTo(502'500'000);  // 500.5 frames' time ahead: 500 rendered, nobody hears them
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(sink.FramesHeard(502'500'000), 500);
  sink.HandOver(502'500'000);
  EXPECT_EQ(sink.FramesHeard(502'500'000), 500);
  sink.AdvanceTo(602'000'000);
  ASSERT_FALSE(blocks.empty());
  // Frame 500 plays at 2 ms + 500 ms, where an uninterrupted sink has it.
  EXPECT_EQ(blocks[0].start, 502'000'000);
  EXPECT_EQ(blocks[0].first, 500);
  EXPECT_EQ(sink.FramesHeard(602'000'000), 600);
}

std::string Slurp(const std::filesystem::path& path) {
  return test::Slurp(path.string());
}

// The first refresh at or after machine time t.
int64_t FirstRefreshFrom(Nanos t) {
  int64_t n = 0;
  while (vga_timing::TimeOfDot(n * vga_timing::kDotsPerFrame) < t) ++n;
  return n;
}

TEST(StartAt, TheRecordingFromTheHandOverIsTheUninterruptedRunsFromThere) {
  auto dir =
      std::filesystem::temp_directory_path() / ("tovek-start-at-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The hand-over falls inside the first picture's fade in: every refresh differs.
  const std::string limit = "0.8";
  auto whole = test::RunTovek({"--record", (dir / "whole.y4m").string(), "--trace",
                               (dir / "whole.jsonl").string(), "--time-limit", limit});
  auto ahead =
      test::RunTovek({"--record", (dir / "ahead.y4m").string(), "--trace",
                      (dir / "ahead.jsonl").string(), "--time-limit", limit, "--start-at", "0.5"});
  ASSERT_EQ(whole.status, 124) << whole.err;
  ASSERT_EQ(ahead.status, 124) << ahead.err;
  // The machine ran the same: every event, the music positions among them.
  EXPECT_EQ(Slurp(dir / "ahead.jsonl"), Slurp(dir / "whole.jsonl"));

  // The pictures: frame j of the handed-over recording is refresh n0 + j, which
  // the uninterrupted recording, beginning with refresh 1, has as frame n0 - 1 + j.
  const std::string a = Slurp(dir / "whole.y4m"), b = Slurp(dir / "ahead.y4m");
  const size_t header = a.find('\n') + 1, frameBytes = 6 + 960 * 720 * 3 / 2;
  ASSERT_EQ(b.find('\n') + 1, header);
  const size_t framesA = (a.size() - header) / frameBytes,
               framesB = (b.size() - header) / frameBytes;
  const int64_t n0 = FirstRefreshFrom(kNanosPerSecond / 2);
  ASSERT_GT(framesB, 10u);
  ASSERT_EQ(framesA, size_t(n0 - 1) + framesB);
  for (size_t j = 0; j < framesB; ++j) {
    const size_t i = size_t(n0 - 1) + j;
    ASSERT_EQ(
        b.compare(header + j * frameBytes, frameBytes, a, header + i * frameBytes, frameBytes), 0)
        << "frame " << j;
    if (j > 0) {
      EXPECT_NE(b.compare(header + j * frameBytes, frameBytes, b, header + (j - 1) * frameBytes,
                          frameBytes),
                0)
          << "frame " << j << " is the one before again";
    }
  }
  // The sound: from the first refresh's time on, sample for sample.
  const std::string wa = Slurp(dir / "whole.wav"), wb = Slurp(dir / "ahead.wav");
  const int64_t first =
      vga_timing::TimeOfDot(n0 * vga_timing::kDotsPerFrame) * 44100 / kNanosPerSecond;
  ASSERT_GT(wa.size(), 44 + size_t(first) * 4 + 40000);
  const std::string after = wa.substr(44 + size_t(first) * 4);
  ASSERT_GE(wb.size() - 44, after.size());
  EXPECT_TRUE(wb.compare(44, after.size(), after) == 0) << "the music from the hand-over on";
  std::filesystem::remove_all(dir);
}

TEST(StartAt, AStartAfterTheRunsEndIsAnErrorAndLeavesNothing) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-late-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto run = test::RunTovek({"--dir", test::TestDist(), "--program", "PATTERN.EXE", "--start-at",
                             "100", "--record", (dir / "run.y4m").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tovek: --start-at: the run ended at "), std::string::npos) << run.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovek
