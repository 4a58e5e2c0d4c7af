#include "web/player_commands.h"

#include <emscripten.h>

namespace tovek {
namespace {

// Waits up to `ms` for a command when none is there; -1: none came.
EM_JS(int, tovek_next_player_command, (double ms),
      { return Module.tovekNextPlayerCommand ? Module.tovekNextPlayerCommand(ms) : -1; });
EM_JS(int, tovek_player_stop_requested, (),
      { return Module.tovekStopRequested ? Module.tovekStopRequested() : 0; });
EM_JS(int, tovek_player_screenshots_requested, (),
      { return Module.tovekScreenshotsRequested ? Module.tovekScreenshotsRequested() : 0; });
EM_JS(void, tovek_player_status,
      (int paused, int seeking, int ended, double timeNanos, double targetNanos), {
        if (Module.tovekPlayerStatus) {
          Module.tovekPlayerStatus({
            paused : Boolean(paused),
            seeking : Boolean(seeking),
            ended : Boolean(ended),
            time : timeNanos,
            target : targetNanos
          });
        }
      });

constexpr double kLongestWaitMs = 1.0;

}  // namespace

void PagePlayerCommands::Take(bool wait) {
  // A paused run still stops when the page asks, and still saves the screen
  // it shows; the screen's own service does both once the machine goes on.
  if (tovek_player_stop_requested()) player_.Release();
  if (wait) {
    screen_.Flush();
    for (int n = tovek_player_screenshots_requested(); n > 0; --n) screen_.SaveScreenshot();
  }
  for (int c = tovek_next_player_command(wait ? kLongestWaitMs : 0); c >= 0;
       c = tovek_next_player_command(0)) {
    Carry(c);
  }
  Report();
}

void PagePlayerCommands::Carry(int command) {
  switch (PlayerCommand(command)) {
    case PlayerCommand::kTogglePause:
      player_.TogglePause();
      break;
    case PlayerCommand::kStep:
      player_.Step();
      break;
    case PlayerCommand::kBack:
      player_.SeekBy(-kPlayerStep);
      break;
    case PlayerCommand::kForward:
      player_.SeekBy(kPlayerStep);
      break;
    case PlayerCommand::kPreviousEntry:
      player_.SeekEntry(-1);
      break;
    case PlayerCommand::kNextEntry:
      player_.SeekEntry(+1);
      break;
    case PlayerCommand::kStart:
      player_.SeekTo(0);
      break;
  }
}

void PagePlayerCommands::Report() {
  const PlayerStatus s = player_.status();
  // While it plays, the time goes on without a word: the pictures say it.
  const bool changed = !reported_ || s.paused != last_.paused || s.seeking != last_.seeking ||
                       s.ended != last_.ended || (s.seeking && s.target != last_.target) ||
                       (s.paused && s.time != last_.time);
  if (!changed) return;
  reported_ = true;
  last_ = s;
  screen_.Flush();
  tovek_player_status(s.paused, s.seeking, s.ended, double(s.time), double(s.target));
}

}  // namespace tovek
