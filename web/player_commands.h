// The page's player keys, taken on the machine's own thread: the page puts
// each command in a ring of shared memory, and the seek controller asks for
// them at each refresh and, while it waits (paused), in place of its wait,
// which here waits on the ring for a millisecond at most. Where the run stands
// goes back to the page whenever it changes what the page says of it, after
// the picture of it.
#pragma once

#include "host/player/seek_controller.h"
#include "web/web_screen.h"

namespace tovek {

// The page's codes for the player's commands.
enum class PlayerCommand {
  kTogglePause = 1,
  kStep = 2,
  kBack = 3,
  kForward = 4,
  kPreviousEntry = 5,
  kNextEntry = 6,
  kStart = 7,
};

class PagePlayerCommands {
 public:
  PagePlayerCommands(SeekController& player, WebScreen& screen)
      : player_(player), screen_(screen) {}
  // The seek controller's command source.
  void Take(bool wait);

 private:
  void Carry(int command);
  void Report();

  SeekController& player_;
  WebScreen& screen_;
  bool reported_ = false;
  PlayerStatus last_;
};

}  // namespace tovek
