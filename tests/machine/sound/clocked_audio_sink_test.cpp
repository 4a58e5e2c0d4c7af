/*
 * Checks how the sink turns elapsed machine time into sample frames. Each test attaches a counting
 * source, moves time on through AdvanceTo or FramesHeard, and compares the totals and the blocks
 * handed to a consumer with elapsed time multiplied by the sample rate. Times are passed in by
 * hand, so the expected counts are exact.
 */
#include "machine/clocked_audio_sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/counting_source.h"

namespace tovek {
namespace {

using test::CountingSource;

constexpr Nanos kMs = 1'000'000;

TEST(ClockedAudioSink, CountsFromTheAttachTimeInWholeSamplePeriods) {
  ClockedAudioSink sink;
  CountingSource source(44100, 2);
  sink.AdvanceTo(1000 * kMs);
  sink.Attach(&source);
  EXPECT_EQ(sink.FramesHeard(1000 * kMs), 0);
  // Many small steps render exactly what one big step would: no rounding
  // accumulates.
  for (Nanos t = 1000 * kMs; t <= 1500 * kMs; t += 7919) sink.AdvanceTo(t);
  EXPECT_EQ(sink.FramesHeard(1500 * kMs), 22050);
  EXPECT_EQ(sink.FramesHeard(1500 * kMs + 22675), 22050);  // not yet one period on
  // One period at 44100 Hz is about 22675.7 ns, so the next frame completes between these two
  // readings.
  EXPECT_EQ(sink.FramesHeard(1500 * kMs + 22676), 22051);
  EXPECT_EQ(sink.FramesHeard(1400 * kMs), 22051) << "a stale time changes nothing";
}

TEST(ClockedAudioSink, ConsumerGetsEveryFrameOnceStampedWithItsTime) {
  ClockedAudioSink sink;
  CountingSource source(22050, 1);
  std::vector<AudioBlock> blocks;
  int64_t expectedNext = 0;
  bool contiguous = true;
  EXPECT_FALSE(sink.heard()) << "without a consumer the samples only keep time";
  sink.SetConsumer([&](const AudioBlock& block) {
    // The source is mono, so the frame index is also the sample index; expectedNext runs on across
    // blocks and exposes a lost or repeated frame.
    for (size_t i = 0; i < block.frames; ++i) contiguous &= block.interleaved[i] == expectedNext++;
    blocks.push_back(block);
  });
  sink.AdvanceTo(250 * kMs);
  sink.Attach(&source);
  sink.AdvanceTo(350 * kMs);
  sink.AdvanceTo(1250 * kMs);
  ASSERT_FALSE(blocks.empty());
  EXPECT_TRUE(sink.heard());
  EXPECT_TRUE(contiguous);
  EXPECT_EQ(expectedNext, 22050);
  EXPECT_EQ(blocks.front().start, 250 * kMs);
  int64_t frames = 0;
  for (const AudioBlock& b : blocks) {
    // Start times come from the running total, not from summed block lengths, so truncation never
    // builds up.
    EXPECT_EQ(b.start, 250 * kMs + frames * kNanosPerSecond / 22050);
    EXPECT_LE(b.frames, ClockedAudioSink::kMaxBlockFrames);
    EXPECT_EQ(b.channels, 1);
    EXPECT_EQ(b.sampleRate, 22050);
    frames += int64_t(b.frames);
  }
}

TEST(ClockedAudioSink, DetachingRendersUpToThePresentAndThenNothing) {
  ClockedAudioSink sink;
  CountingSource source(1000, 1);
  int64_t consumed = 0;
  sink.SetConsumer([&](const AudioBlock& block) { consumed += int64_t(block.frames); });
  sink.Attach(&source);
  sink.AdvanceTo(300 * kMs);
  sink.Attach(nullptr);
  EXPECT_EQ(consumed, 300);
  EXPECT_EQ(sink.FramesHeard(900 * kMs), 0);
  EXPECT_EQ(consumed, 300);
  // Attaching again counts afresh from that moment.
  sink.Attach(&source);
  // Time stood at 900 ms when the source was attached again, so 50 ms at 1000 Hz gives 50 frames.
  EXPECT_EQ(sink.FramesHeard(950 * kMs), 50);
}

}  // namespace
}  // namespace tovek
