/*
 * Maps key presses to seek controller calls and says whether a key was used up.
 */
#include "host/window/player_keys.h"

namespace tovek {

bool HandlePlayerKey(const SDL_KeyboardEvent& key, SeekController& player, bool& overlay,
                     bool ended) {
  // Combinations with Alt, Ctrl or GUI are left to others; Shift does not matter.
  if (key.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) return false;
  if (ended && (key.keysym.sym == SDLK_SPACE || key.keysym.sym == SDLK_PERIOD)) return false;
  // Held down, the seeks repeat; a toggle does not.
  const bool repeat = key.repeat != 0;
  switch (key.keysym.sym) {
    case SDLK_SPACE:
      // A repeat is still reported as handled, so holding the key does not pass it on.
      if (!repeat) player.TogglePause();
      return true;
    case SDLK_PERIOD:
      player.Step();
      return true;
    case SDLK_LEFT:
      player.SeekBy(-kPlayerStep);
      return true;
    case SDLK_RIGHT:
      player.SeekBy(kPlayerStep);
      return true;
    case SDLK_PAGEUP:
    case SDLK_LEFTBRACKET:
      player.SeekEntry(-1);
      return true;
    case SDLK_PAGEDOWN:
    case SDLK_RIGHTBRACKET:
      player.SeekEntry(+1);
      return true;
    case SDLK_HOME:
      if (!repeat) player.SeekTo(0);
      return true;
    case SDLK_TAB:
      if (!repeat) overlay = !overlay;
      return true;
    default:
      return false;
  }
}

// Covers the player keys that type text; arrows, Home and the page keys produce none.
bool IsPlayerCharacter(char32_t c) {
  return c == ' ' || c == '.' || c == '[' || c == ']';
}

}  // namespace tovek
