/*
 * Checks the finished module in two ways: libopenmpt plays it to show its length, order of play
 * and ending, and the raw pattern bytes are searched for effects the song must not use. The
 * constants in song.h are the reference for both, so the song's plan and its file cannot drift
 * apart unnoticed. The last test spoils a small valid module in one way at a time and expects the
 * writer to refuse it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <set>
#include <sstream>

#include "tests/mkdata/data_set_fixture.h"
#include "tools/mkdata/protracker.h"
#include "tools/mkdata/song.h"

namespace mkdata {
namespace {

// The log stream takes the loader's messages; a file the library cannot read makes the constructor
// throw.
std::unique_ptr<openmpt::module> Load(const Bytes& file) {
  std::ostringstream log;
  return std::make_unique<openmpt::module>(file, log);
}

TEST(Module, LoadsAsFourChannelProTrackerWithTheSongsOrders) {
  const Bytes& file = DataFile("TOVEK.MOD");
  ASSERT_GT(file.size(), 1084u);
  // The signature comes after the title (20 bytes), 31 sample headers of 30, two single bytes and
  // the order table of 128, which add up to 1080. Patterns start right after it at 1084.
  EXPECT_EQ(std::string(file.begin() + 1080, file.begin() + 1084), "M.K.");
  auto module = Load(file);
  EXPECT_EQ(module->get_num_channels(), 4);
  EXPECT_EQ(module->get_num_orders(), song::kOrderCount);
  // As many patterns as orders: the pattern checks below rely on this and use the order number as
  // the pattern number.
  EXPECT_EQ(module->get_num_patterns(), song::kOrderCount);
  EXPECT_GE(module->get_num_samples(), 7);
  EXPECT_NEAR(module->get_duration_seconds(), song::DurationSeconds(), 0.5);
  // The song fills the time up to MusicStop but for the quiet before it and
  // less than a bar.
  EXPECT_LE(song::DurationSeconds(), song::kMusicStopSeconds - song::kQuietBeforeStopSeconds);
  EXPECT_GT(song::DurationSeconds(), song::kMusicStopSeconds - song::kQuietBeforeStopSeconds -
                                         song::kBarRows * song::kRowSeconds);
}

// Root mean square level in dB of full scale of interleaved stereo samples
// from `from` to `to` seconds.
double LevelDb(const std::vector<float>& stereo, int rate, double from, double to) {
  // The time is cut to a whole frame before doubling, so the index always falls on a left sample.
  const size_t begin = static_cast<size_t>(from * rate) * 2;
  const size_t end = std::min(stereo.size(), static_cast<size_t>(to * rate) * 2);
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += double(stereo[i]) * stereo[i];
  const double mean = end > begin ? sum / double(end - begin) : 0;
  // Ten times the logarithm of the mean square equals twenty times that of its root: a steady 0.1
  // gives -20 dB. Silence and an empty range have no logarithm and return -200.
  return mean > 0 ? 10 * std::log10(mean) : -200;
}

// The outro ends as a piece of music ends, not by turning it down: the band
// plays at full level up to the last chord, no volume command comes after
// it, and what it struck has died away below -40 dB when the song is over.
TEST(Module, EndsWithTheLastChordDyingAwayByItself) {
  auto module = Load(DataFile("TOVEK.MOD"));
  // Playing once and stopping at the end lets the read loop finish, as a read then returns 0
  // frames.
  module->set_repeat_count(0);
  module->ctl_set_text("play.at_end", "stop");
  constexpr int kRate = 48000;
  std::vector<float> song, chunk(2 * 1024);
  while (size_t frames = module->read_interleaved_stereo(kRate, 1024, chunk.data())) {
    // The last chunk can be short, so only the frames actually read are kept; the rest of the
    // buffer is left from the chunk before.
    song.insert(song.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(2 * frames));
  }
  const double end = double(song.size() / 2) / kRate;
  EXPECT_NEAR(end, song::DurationSeconds(), 0.05);
  const double lastChord = end - song::kRingOutRows * song::kRowSeconds;
  const double bar = song::kBarRows * song::kRowSeconds;
  EXPECT_GT(LevelDb(song, kRate, lastChord - bar, lastChord), -30) << "the bar before the chord";
  EXPECT_GT(LevelDb(song, kRate, lastChord, lastChord + 0.5), -30) << "the chord struck";
  EXPECT_LT(LevelDb(song, kRate, end - song::kQuietBeforeStopSeconds, end), -40)
      << "the song's last half second";

  const Bytes& file = DataFile("TOVEK.MOD");
  // A pattern has 64 rows, so the quotient picks the order and the remainder the row: a chord 150
  // rows into the outro would be two orders on, at row 22.
  const int chordOrder = song::kOutroOrder + song::kOutroBars * song::kBarRows / 64;
  const int chordRow = song::kOutroBars * song::kBarRows % 64;
  for (int order = chordOrder; order < song::kOrderCount; ++order) {
    // Only the chord's own order starts in the middle; later ones are searched from row 0.
    for (int row = order == chordOrder ? chordRow : 0; row < song::kOrderRows[size_t(order)];
         ++row) {
      for (int channel = 0; channel < 4; ++channel) {
        // A pattern is 64 rows of 4 channels with 4 bytes a cell, hence the steps of 1024, 16 and
        // 4.
        const size_t at = 1084 + 1024 * size_t(order) + 16 * size_t(row) + 4 * size_t(channel);
        const int effect = file[at + 2] & 0x0F, parameter = file[at + 3];
        // The effects that change volume directly: slide (A), set (C) and the fine slides up and
        // down (EA, EB).
        const bool volume = effect == 0xA || effect == 0xC ||
                            (effect == 0xE && (parameter >> 4 == 0xA || parameter >> 4 == 0xB));
        EXPECT_FALSE(volume) << "order " << order << " row " << row << " channel " << channel;
      }
    }
  }
}

TEST(Module, PlaysEveryOrderForItsRowsAndOnlyForwards) {
  auto module = Load(DataFile("TOVEK.MOD"));
  module->set_repeat_count(0);
  module->ctl_set_text("play.at_end", "stop");
  std::map<int, int> last_row;
  std::set<int> positions;
  int previous = -1;
  std::vector<float> buffer(2 * 256);
  // The chunk that runs into the end of the song is short, and after it the
  // player reports position 0 again: only full chunks tell where it plays.
  while (module->read_interleaved_stereo(48000, 256, buffer.data()) == 256) {
    const int order = module->get_current_order(), row = module->get_current_row();
    // With the order above the row, plain comparison follows the order of play: order 2, row 5 is
    // 517, after everything in order 1.
    const int position = order << 8 | row;
    ASSERT_GE(position, previous) << "the play position went back";
    previous = position;
    last_row[order] = std::max(last_row[order], row);
    positions.insert(position);
  }
  // Every scene change the demo waits for is a position the song passes.
  for (const song::Cue& cue : song::kCues) {
    EXPECT_TRUE(positions.count(cue.order << 8 | cue.row)) << cue.order << "/" << cue.row;
  }
  ASSERT_EQ(static_cast<int>(last_row.size()), song::kOrderCount);
  for (int order = 0; order < song::kOrderCount; ++order) {
    // Rows count from 0, so the last one heard plus one is the number played; a break in the wrong
    // place shows up here.
    EXPECT_EQ(last_row[order] + 1, song::kOrderRows[order]) << "order " << order;
  }
  EXPECT_GE(song::kOrderRows[7], 49);
  EXPECT_GE(song::kOrderRows[15], 49);
}

TEST(Module, StartsWithTempo125AndUsesNoJumpsOrLoops) {
  const Bytes& file = DataFile("TOVEK.MOD");
  const size_t patterns = 1084;
  bool tempo_first = false;
  for (int channel = 0; channel < 4; ++channel) {
    const size_t cell = patterns + 4 * static_cast<size_t>(channel);
    // Effect F sets the tempo for parameters from 0x20 up, and 0x7D is 125. It may stand in
    // whichever channel has room on the first row.
    tempo_first |= (file[cell + 2] & 0x0F) == 0xF && file[cell + 3] == 0x7D;
  }
  EXPECT_TRUE(tempo_first);
  for (int p = 0; p < song::kOrderCount; ++p) {
    for (int cell = 0; cell < 64 * 4; ++cell) {
      const size_t at = patterns + 1024 * static_cast<size_t>(p) + 4 * static_cast<size_t>(cell);
      const int effect = file[at + 2] & 0x0F, parameter = file[at + 3];
      // B jumps to another order and E6 loops within a pattern. D, the pattern break, is allowed
      // but only to row 0, so that the next order is entered at its start.
      EXPECT_NE(effect, 0xB) << "pattern " << p;
      EXPECT_FALSE(effect == 0xE && (parameter >> 4) == 6) << "pattern " << p;
      if (effect == 0xD) {
        EXPECT_EQ(parameter, 0) << "pattern " << p;
      }
    }
  }
}

TEST(ModuleWriter, RefusesWhatTheFormatCannotHold) {
  Module base;
  base.orders = {0};
  base.patterns.resize(1);
  base.samples = {{"s", {0, 0, 5, 6}, 64, 0, 0}};
  // The base must be accepted first, or the refusals below would prove nothing about the change
  // that caused them.
  EXPECT_NO_THROW(WriteModule(base));
  struct Case {
    const char* what;
    void (*spoil)(Module&);
  };
  // The base sample has 4 bytes, so a loop from 2 of length 4 ends at 6, past the data. The format
  // has headers for 31 samples, and 0x1000 is the first period that needs a 13th bit.
  const Case cases[] = {
      {"order names a missing pattern", [](Module& m) { m.orders = {1}; }},
      {"patterns beyond the highest order", [](Module& m) { m.patterns.resize(2); }},
      {"no orders", [](Module& m) { m.orders.clear(); }},
      {"odd sample", [](Module& m) { m.samples[0].data.push_back(0); }},
      {"unlooped sample not starting silent", [](Module& m) { m.samples[0].data[0] = 9; }},
      {"loop past the end",
       [](Module& m) { m.samples[0].loop_start = 2, m.samples[0].loop_length = 4; }},
      {"period beyond 12 bits", [](Module& m) { m.patterns[0].rows[0][0].period = 0x1000; }},
      {"32 samples", [](Module& m) { m.samples.resize(32); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one fault from hiding another.
    Module spoiled = base;
    c.spoil(spoiled);
    EXPECT_THROW(WriteModule(spoiled), std::invalid_argument);
  }
}

}  // namespace
}  // namespace mkdata
