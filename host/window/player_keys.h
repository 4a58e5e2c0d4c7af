// The player's keys in the window. They work the seek controller (or show
// the overlay) and never reach the programs.
#pragma once

#include <SDL.h>

#include "host/player/seek_controller.h"

namespace tovek {

// Carries out a key press that is one of the player's; false for any other
// key. Tab turns `overlay` on and off. Once the run has `ended`, only the
// seeks and Tab are the player's.
bool HandlePlayerKey(const SDL_KeyboardEvent& key, SeekController& player, bool& overlay,
                     bool ended);

// Whether a typed character belongs to one of the player's keys (the text
// that its key press also produces is kept from the programs).
bool IsPlayerCharacter(char32_t c);

}  // namespace tovek
