/*
 * Renders small generated ProTracker songs through MusicPlayer and checks the samples, positions
 * and load results that come back. A position is a 16-bit value with the order in the high byte
 * and the row in the low byte, asked for by frame number. The block-size test runs libopenmpt side
 * by side through Reference and compares after each block, while other tests compare two players
 * or work out the expected values from the length of a row. Several buffers are filled with a
 * nonzero value first, so that a zero found afterwards must have been written by Render.
 */
#include "machine/music_player.h"

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "machine/music_library_thread.h"
#include "tests/machine/sound/protracker_fixture.h"

namespace tovek {
namespace {

using testing::TestSong;
using testing::WriteTestModule;

// The last flag marks 8-bit output, which CardFormats recognises by samples whose low byte stays
// zero.
const MusicOutput kStereo{44100, 2, 4, false};
const MusicOutput kMono8{22050, 1, 1, true};

// libopenmpt on its own, played once: what the player's positions must agree with.
class Reference {
 public:
  explicit Reference(const std::vector<uint8_t>& file, int rate)
      : module_(file, log_, {{"play.at_end", "stop"}}), rate_(rate) {
    // Repeat count 0 plays the song once, so a read at its end comes back short, which is how
    // RenderTo notices the end.
    module_.set_repeat_count(0);
  }
  // Renders up to `frame`; false once the song has ended.
  bool RenderTo(int64_t frame) {
    std::vector<int16_t> scratch(2 * 512);
    while (rendered_ < frame) {
      // A step is at most 512 frames, the room scratch has for two channels: going from 0 to frame
      // 1200 takes 512, 512 and 176.
      size_t step = size_t(std::min<int64_t>(frame - rendered_, 512));
      size_t got = module_.read_interleaved_stereo(rate_, step, scratch.data());
      rendered_ += int64_t(got);
      if (got < step) return false;
    }
    return true;
  }
  uint16_t position() {
    // Order 1, row 15 gives 0x010F. The value grows as the song moves forward, so positions can be
    // compared by size.
    return uint16_t(module_.get_current_order() << 8 | module_.get_current_row());
  }

 private:
  // Members are constructed in the order declared, so log_ must stay above module_, whose
  // constructor is handed it.
  std::ostringstream log_;
  openmpt::module module_;
  int rate_;
  int64_t rendered_ = 0;
};

TEST(MusicPlayer, PositionAgreesWithLibopenmptAtTheSameFrameWhateverTheBlockSizes) {
  const auto file = WriteTestModule({});
  using Listener = MusicPlayer::Listener;
  for (auto [output, listener] :
       {std::pair{kStereo, Listener::kHeard}, std::pair{kMono8, Listener::kHeard},
        std::pair{kStereo, Listener::kNobody}, std::pair{kMono8, Listener::kNobody}}) {
    SCOPED_TRACE(output.channels == 2 ? "stereo" : "mono 8-bit");
    SCOPED_TRACE(listener == Listener::kHeard ? "heard" : "heard by nobody");
    MusicPlayer player(output);
    ASSERT_TRUE(player.Load(file, listener));
    Reference reference(file, output.sampleRate);
    const size_t blockSizes[] = {1, 37, 256, 300, 1024, 4410, 5000};
    std::vector<int16_t> buffer(5000 * 2);
    std::vector<std::pair<int64_t, uint16_t>> seen;
    int64_t total = 0;
    size_t nonzero = 0;
    // The song lasts 3.84 s (32 rows of 120 ms), so the loop is expected to leave through the
    // break below; four seconds is only an upper limit.
    for (size_t i = 0; total < output.sampleRate * 4; ++i) {
      size_t frames = blockSizes[i % std::size(blockSizes)];
      player.Render(buffer.data(), frames);
      nonzero += size_t(std::count_if(buffer.begin(),
                                      buffer.begin() + std::ptrdiff_t(frames) * output.channels,
                                      [](int16_t s) { return s != 0; }));
      total += int64_t(frames);
      // Leaving before the comparison keeps frames past the song's end out of seen.
      if (!reference.RenderTo(total)) break;
      seen.emplace_back(total, reference.position());
      ASSERT_EQ(player.PositionAt(total), reference.position()) << "frame " << total;
    }
    // At 22050 Hz the song has 84672 frames: seven rounds of the block sizes (11028 frames a
    // round) and six blocks more, 55 in all. A much smaller number would mean the reference
    // stopped early.
    ASSERT_GT(seen.size(), 40u);
    EXPECT_EQ(seen.back().second, 0x010F);  // the song's last row was reached
    // What nobody hears is silence; the song itself is not.
    EXPECT_EQ(nonzero == 0, listener == Listener::kNobody) << nonzero;
    // Earlier frames still map to what was playing then (a sink hears behind
    // what has been rendered), and the position never falls.
    uint16_t previous = 0;
    for (auto [frame, position] : seen) {
      EXPECT_EQ(player.PositionAt(frame), position) << "frame " << frame;
      // Blocks have at least one frame, so frame - 1 is no earlier than the frame checked before
      // it, and its position may not be lower.
      EXPECT_GE(player.PositionAt(frame - 1), previous);
      previous = player.PositionAt(frame);
    }
  }
}

TEST(MusicPlayer, AfterTheEndItIsSilentAndStaysAtTheLastRow) {
  MusicPlayer player(kStereo);
  ASSERT_TRUE(player.Load(WriteTestModule({})));
  // This is 169344 frames. The multiplication has to come first, since 384 / 100 alone would be
  // cut to 3.
  const size_t song = 44100 * 384 / 100;  // 32 rows of 120 ms
  std::vector<int16_t> buffer((song + 44100) * 2, 1);
  player.Render(buffer.data(), song + 44100);
  // The first 1000 frames after the end, about 23 ms, are left out of the check for silence.
  std::vector<int16_t> tail(buffer.begin() + std::ptrdiff_t(song + 1000) * 2, buffer.end());
  EXPECT_EQ(std::count(tail.begin(), tail.end(), 0), std::ptrdiff_t(tail.size()));
  // In stereo these 44100 samples are the first half second; they show that the song did sound
  // before the silent tail.
  EXPECT_NE(std::count(buffer.begin(), buffer.begin() + 44100, 0), 44100);
  EXPECT_EQ(player.PositionAt(int64_t(song + 44100)), 0x010F);
  // Asks for a frame far beyond what has been rendered; the answer must stay at the last row.
  EXPECT_EQ(player.PositionAt(int64_t(song) * 10), 0x010F);
  player.Render(buffer.data(), 1024);
  EXPECT_EQ(player.PositionAt(int64_t(song) * 10), 0x010F);
}

TEST(MusicPlayer, WhatCannotBeLoadedPlaysSilenceAtPositionZero) {
  auto module = WriteTestModule({});
  // The cut copy ends inside the sample headers, which run to byte 950: a 20-byte title and 31
  // headers of 30 bytes.
  const std::vector<uint8_t> cases[] = {
      {},
      std::vector<uint8_t>(2000, 0),
      {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'u', 'l', 'e'},
      std::vector<uint8_t>(module.begin(), module.begin() + 600),  // header cut short
  };
  for (const auto& file : cases) {
    MusicPlayer player(kStereo);
    EXPECT_FALSE(player.Load(file)) << file.size() << " bytes";
    EXPECT_FALSE(player.loaded());
    std::vector<int16_t> buffer(2 * 4096, 7);
    player.Render(buffer.data(), 4096);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 2 * 4096);
    EXPECT_EQ(player.PositionAt(4096), 0);
  }
}

// The first module objects made while the warm-up still builds libopenmpt's
// tables: the same answers, and the same samples as one made after it.
TEST(MusicPlayer, ModulesOpenedDuringTheWarmUpLoadAndSoundAsAfterIt) {
  StartMusicLibraryWarmUp();
  const auto file = WriteTestModule({});
  MusicPlayer during(kStereo), refused(kStereo);
  ASSERT_TRUE(during.Load(file));
  EXPECT_FALSE(refused.Load(std::vector<uint8_t>(2000, 0)));
  StartMusicLibraryWarmUp();  // again: nothing more
  MusicPlayer after(kStereo);
  ASSERT_TRUE(after.Load(file));
  std::vector<int16_t> heardDuring(2 * 44100), heardAfter(2 * 44100);
  during.Render(heardDuring.data(), 44100);
  after.Render(heardAfter.data(), 44100);
  EXPECT_EQ(heardDuring, heardAfter);
  // Two silent buffers would be equal as well, so this makes sure that there was something to
  // compare.
  EXPECT_NE(std::count(heardDuring.begin(), heardDuring.end(), 0), std::ptrdiff_t(2 * 44100));
}

// With no module, the position follows from the frame number alone: 64 rows to an order, held at
// order 127, row 63. At 22050 Hz, 2646 * 64 * 19 frames are exactly 19 orders, 0x1300, and one
// frame less is still order 18, row 63, 0x123F.
TEST(MusicPlayer, SilenceAdvancesAsASongAtTheDefaultTempo) {
  // Rows of 120 ms: 5292 frames at 44.1 kHz, 2646 at 22.05 kHz.
  struct Case {
    int rate;
    int64_t frames;
    uint16_t position;
  } cases[] = {
      {44100, 0, 0x0000},
      {44100, 5291, 0x0000},
      {44100, 5292, 0x0001},
      {44100, 5292 * 63, 0x003F},
      {44100, 5292 * 64, 0x0100},
      {44100, 5292 * 66, 0x0102},
      {22050, 2646 * 64 * 19, 0x1300},
      {22050, 2646 * 64 * 19 - 1, 0x123F},
      {44100, 5292 * 64 * 127 + 5292 * 63, 0x7F3F},
      {44100, int64_t(1) << 40, 0x7F3F},
  };
  for (const Case& c : cases) {
    MusicPlayer player(MusicOutput{c.rate, 1, 1, true});
    player.LoadSilence();
    // Silence counts as playable but not as loaded, so the two answers can't stand in for each
    // other.
    EXPECT_TRUE(player.playable());
    EXPECT_FALSE(player.loaded());
    EXPECT_EQ(player.PositionAt(c.frames), c.position) << c.rate << " " << c.frames;
    std::vector<int16_t> buffer(512, 7);
    player.Render(buffer.data(), 512);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 512);
    player.Unload();
    EXPECT_FALSE(player.playable());
  }
}

TEST(MusicPlayer, CardFormats) {
  const auto file = WriteTestModule({});
  struct Case {
    MusicOutput output;
    bool lowByteAlwaysZero;
  };
  for (const Case& c : {Case{kStereo, false}, Case{kMono8, true}}) {
    MusicPlayer player(c.output);
    ASSERT_TRUE(player.Load(file));
    EXPECT_EQ(player.sampleRate(), c.output.sampleRate);
    EXPECT_EQ(player.channels(), c.output.channels);
    const size_t frames = size_t(c.output.sampleRate);
    std::vector<int16_t> buffer(frames * size_t(c.output.channels));
    player.Render(buffer.data(), frames);
    size_t nonzero = 0, lowBits = 0;
    for (int16_t s : buffer) {
      nonzero += s != 0;
      lowBits += (s & 0xFF) != 0;
    }
    EXPECT_GT(nonzero, frames / 4);
    EXPECT_EQ(lowBits == 0, c.lowByteAlwaysZero) << c.output.sampleRate;
  }
}

TEST(MusicPlayer, RewindStartsTheSongAgainAsLoaded) {
  // Speed 3 makes a row 60 ms and the whole song 1.92 s, so the two-second case rewinds a song
  // that has already ended.
  const auto file = WriteTestModule({.orders = {0, 1}, .rowsPerPattern = 16, .speed = 3});
  // Rewound after playing two seconds, after one frame, and before playing
  // at all (a module that was not played is not opened again).
  for (size_t playedBefore : {size_t(88200), size_t(1), size_t(0)}) {
    MusicPlayer fresh(kStereo), replayed(kStereo);
    ASSERT_TRUE(fresh.Load(file));
    ASSERT_TRUE(replayed.Load(file));
    std::vector<int16_t> before(2 * 88200), a(2 * 44100), b(2 * 44100);
    replayed.Render(before.data(), playedBefore);
    // After a single frame the song is still in row 0, so only the long run can show a position
    // above zero.
    if (playedBefore > 1) {
      EXPECT_GT(replayed.PositionAt(int64_t(playedBefore)), 0);
    }
    replayed.Rewind();
    // Frame numbers start again at the rewind: a frame that had a later position before must now
    // give 0, with nothing rendered yet.
    EXPECT_EQ(replayed.PositionAt(88200), 0) << playedBefore;
    fresh.Render(a.data(), 44100);
    replayed.Render(b.data(), 44100);
    EXPECT_EQ(a, b) << playedBefore;
    EXPECT_EQ(replayed.PositionAt(44100), fresh.PositionAt(44100)) << playedBefore;
  }
}

}  // namespace
}  // namespace tovek
