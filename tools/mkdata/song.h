// TOVEK.MOD: the soundtrack, written on a skeleton of cues. The demo's scenes
// change at fixed play positions (order << 8 | row); the song's sections start
// there, and the row count of every order sets how long the music takes to get
// there. Tuning the timeline means editing kOrderRows, nothing else.
#pragma once

#include <span>

#include "tools/mkdata/protracker.h"

namespace mkdata::song {

constexpr int kSpeed = 6;    // ticks per row
constexpr int kTempo = 125;  // BPM: 2.5 / 125 s per tick, 120 ms per row

// Rows played of each order's pattern; fewer than 64 ends it with a break.
// Orders 7 and 15 carry cues at rows 40 and 48 and must be at least 49 long.
constexpr int kOrderRows[] = {
    32, 32, 32, 32, 32, 32, 32,  // 0-6   intro under the opening
    64,                          // 7     opening ends at row 40: the groove starts
    32, 32,                      // 8-9   flying objects, landscape waiting
    64, 64, 64, 64, 64,          // 10-14 landscape
    64,                          // 15    landscape ends at row 48: breakdown
    32, 32,                      // 16-17 water
    64,                          // 18    build under the studio backdrop's fade-in
    64, 64, 64,                  // 19-21 lift: first animated object
    64, 64,                      // 22-23 theme: torus
    64, 64, 64,                  // 24-26 theme: second animated object
    64, 64, 64, 64,              // 27-30 outro: slides and the closing picture
};
constexpr int kOrderCount = static_cast<int>(std::size(kOrderRows));

enum class Section { kIntro, kGroove, kLandscape, kBreakdown, kBuild, kLift, kTheme, kOutro };

// A play position the demo waits for or ends a scene at, and the section of
// the music that begins there.
struct Cue {
  int order;
  int row;
  Section section;
};

constexpr Cue kCues[] = {
    {0, 0, Section::kIntro},         {7, 0x28, Section::kGroove},  // the opening ends
    {10, 0, Section::kLandscape},                                  // the landscape's first frame
    {15, 0x30, Section::kBreakdown},  // the landscape ends, water follows
    {18, 0, Section::kBuild},         // the ripple ends
    {19, 0, Section::kLift},          // the first animated object starts
    {22, 0, Section::kTheme},         // torus and second object
    {27, 0, Section::kOutro},         // slides and closing picture
};

// Playing time of the whole song in seconds.
double DurationSeconds();

Module MakeSong();

}  // namespace mkdata::song
