// The overlay's text: the scene at the machine time (or the seek's target),
// the music position as the programs see it, the refreshes, narrower when
// the window is.
#include "host/window/player_overlay.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(PlayerOverlay, SaysWhereTheRunIsAndHowTheHostKeepsUp) {
  SceneTimeline timeline;
  timeline.entries = {{75'400, "opening"}, {11'542'000'000, "landscape"}};
  timeline.length = 144'510'000'000;
  auto facts = [&](PlayerStatus status) {
    OverlayFacts f;
    f.status = status;
    f.timeline = timeline;
    f.shown = 1234;
    f.repeated = 12;
    f.dropped = 3;
    f.frameMilliseconds = 14.27;
    return f;
  };
  PlayerStatus playing;
  playing.time = 13'080'000'000;
  playing.musicPosition = 0x0A00;
  PlayerStatus paused = playing;
  paused.paused = true;
  paused.musicPosition.reset();
  PlayerStatus seeking = playing;
  seeking.seeking = true;
  seeking.target = 5'000'000'000;
  PlayerStatus ended;
  ended.ended = true;
  struct Case {
    PlayerStatus status;
    int columns;
    std::vector<std::string> lines;
  } cases[] = {
      {playing,
       80,
       {"landscape", "", "13.08 s of 144.51 s, music 0A00h",
        "refreshes 1234 shown, 12 repeated, 3 dropped", "frame time 14.3 ms"}},
      {paused,
       80,
       {"landscape  - paused", "", "13.08 s of 144.51 s, music -",
        "refreshes 1234 shown, 12 repeated, 3 dropped", "frame time 14.3 ms"}},
      {seeking,
       40,
       {"opening  - seeking to 5.00 s", "", "5.00 s of 144.51 s, music 0A00h",
        "1234 shown 12 repeated 3 dropped", "frame time 14.3 ms"}},
      {ended,
       80,
       {"credits", "", "0.00 s of 144.51 s, music -",
        "refreshes 1234 shown, 12 repeated, 3 dropped", "frame time 14.3 ms"}},
  };
  for (const Case& c : cases) EXPECT_EQ(OverlayLines(facts(c.status), c.columns), c.lines);

  OverlayFacts early = facts(PlayerStatus{});
  early.timeline = {};
  EXPECT_EQ(OverlayLines(early, 80)[0], "(the timeline is being made)");
  // As wide as its widest line (the short refreshes) and a margin each side.
  OverlayImage image = DrawOverlay(facts(playing), nullptr, 40);
  EXPECT_EQ(image.width, (32 + 2) * 8);
  EXPECT_EQ(image.height, 5 * 16 + 8);
}

}  // namespace
}  // namespace tovek
