// TOVEK.MOD: the soundtrack, written on a skeleton of cues. The demo's scenes
// change at fixed play positions (order << 8 | row); the song's sections start
// there, and the row count of every order sets how long the music takes to get
// there. Tuning the timeline means editing kOrderRowsBeforeOutro; the outro
// takes what is left before MusicStop.
#pragma once

#include <array>
#include <span>

#include "tools/mkdata/protracker.h"

namespace mkdata::song {

constexpr int kSpeed = 6;    // ticks per row
constexpr int kTempo = 125;  // BPM: 2.5 / 125 s per tick, 120 ms per row

constexpr double kRowSeconds = kSpeed * 2.5 / kTempo;
constexpr int kBarRows = 16;

// The closing picture's hold ends and MusicStop comes this long after
// MusicStart in a virtual-clock run on the default machine, whatever the song
// does; tests/demo/whole_run_test.cpp measures it. The song's length follows
// from it: the outro's last chord rings out and the song is over at least
// kQuietBeforeStopSeconds before.
constexpr double kMusicStopSeconds = 144.505;
constexpr double kQuietBeforeStopSeconds = 0.5;
// Rows from the last chord to the end of the song: enough for every voice to
// decay to silence (the last chord falls 40 dB in under 3 s).
constexpr int kRingOutRows = 24;

// Rows played of each order's pattern up to the outro; fewer than 64 ends it
// with a break. The music runs on across pattern ends, so short orders only
// move the cues. Orders 7 and 15 carry cues at rows 40 and 48 and must be at
// least 49 long. Times are those of a virtual-clock run on the default machine
// (120 ms per row); tests/demo/whole_run_test.cpp holds the timeline to its
// bounds.
constexpr int kOrderRowsBeforeOutro[] = {
    4,  4,  4,  4,  4,  4, 4,  // 0-6   intro under the opening's slide-in and distortion
    49,                        // 7     0728h at 8.2 s, 0.7 s after the distortion's 320 frames
    16, 16,                    // 8-9   flying objects until 11.6 s; 0A00h at 13.1 s
    64, 64, 64, 32, 32,        // 10-14 landscape, a flight of 36.5 s
    64,                        // 15    0F30h at 49.6 s: breakdown for the water
    24, 16,                    // 16-17 ripple, 400 frames until 56.1 s; 1200h at 56.3 s
    16,                        // 18    a drum roll while the studio backdrop fades in
    64, 64, 64,                // 19-21 1300h at 58.3 s: lift, first animated object
    64, 64, 64, 64,            // 22-25 theme: torus title, torus, second animated object
};
constexpr int kOutroOrder = static_cast<int>(std::size(kOrderRowsBeforeOutro));  // 26, 112.0 s

constexpr int RowsBeforeOutro() {
  int rows = 0;
  for (int r : kOrderRowsBeforeOutro) rows += r;
  return rows;
}

// The outro (slides from 112.4 s, the closing picture's hold from 132.5 s)
// plays whole bars, as many as leave room for the last chord on the first row
// of the bar after them and its ring-out before the quiet that precedes
// MusicStop.
constexpr int kOutroBars =
    (static_cast<int>((kMusicStopSeconds - kQuietBeforeStopSeconds) / kRowSeconds) -
     RowsBeforeOutro() - kRingOutRows) /
    kBarRows;
static_assert(kOutroBars >= 4, "the outro ends with four calm bars before its last chord");
constexpr int kOutroRows = kOutroBars * kBarRows + kRingOutRows;
constexpr int kOrderCount = kOutroOrder + (kOutroRows + kPatternRows - 1) / kPatternRows;

// Rows played of every order: those before the outro, then the outro in full
// patterns and the rest.
constexpr std::array<int, kOrderCount> kOrderRows = [] {
  std::array<int, kOrderCount> rows{};
  for (int o = 0; o < kOutroOrder; ++o) rows[static_cast<size_t>(o)] = kOrderRowsBeforeOutro[o];
  for (int o = kOutroOrder, left = kOutroRows; o < kOrderCount; ++o, left -= kPatternRows) {
    rows[static_cast<size_t>(o)] = left < kPatternRows ? left : kPatternRows;
  }
  return rows;
}();

enum class Section { kIntro, kGroove, kLandscape, kBreakdown, kBuild, kLift, kTheme, kOutro };

// A play position the demo waits for or ends a scene at, and the section of
// the music that begins there.
struct Cue {
  int order;
  int row;
  Section section;
};

constexpr Cue kCues[] = {
    {0, 0, Section::kIntro},           {7, 0x28, Section::kGroove},  // the opening ends
    {10, 0, Section::kLandscape},                                    // the landscape's first frame
    {15, 0x30, Section::kBreakdown},    // the landscape ends, water follows
    {18, 0, Section::kBuild},           // the ripple ends
    {19, 0, Section::kLift},            // the first animated object starts
    {22, 0, Section::kTheme},           // torus and second object
    {kOutroOrder, 0, Section::kOutro},  // slides and closing picture
};

// Playing time of the whole song in seconds.
double DurationSeconds();

Module MakeSong();

}  // namespace mkdata::song
