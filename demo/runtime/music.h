// The demo program's three calls to the sound driver, through the launcher's
// INT 63h gateway: the function number pushed as a word, INT 63h, the word
// removed again.
#pragma once

#include <cstdint>

namespace demo {

void MusicStart();
void MusicStop();
// High byte the order index, low byte the row; only grows while the music plays.
uint16_t MusicPosition();
// Calls MusicPosition in a tight loop until it is at least threshold (unsigned);
// reads no key.
void WaitForMusic(uint16_t threshold);

}  // namespace demo
