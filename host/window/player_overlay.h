// The player's overlay: where the run is (the scene, the machine time against
// the run's length with the scene boundaries marked, the music position) and
// how the host keeps up (refreshes shown, repeated and dropped, the frame
// time). Drawn by the host with the console font over the picture, never into
// the machine's video memory, so it shows in no screenshot, recording or trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/player/seek_controller.h"
#include "host/video/console_font.h"

namespace tovek {

struct OverlayFacts {
  PlayerStatus status;
  SceneTimeline timeline;
  uint64_t shown = 0, repeated = 0, dropped = 0;
  double frameMilliseconds = 0;  // between the pictures shown, of late; 0: none yet
};

// The text, line by line, for a panel `columns` wide; the time bar is drawn
// in the blank second line.
std::vector<std::string> OverlayLines(const OverlayFacts& facts, int columns);

struct OverlayImage {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, a translucent panel behind the text
};

// At most `columns` characters wide (the lines are cut to fit).
OverlayImage DrawOverlay(const OverlayFacts& facts, const ConsoleFont* font, int columns);

}  // namespace tovek
