/*
 * Calls the sound driver through a software interrupt and takes AX as the answer.
 */
#include "demo/runtime/music.h"

#include "doslib/interrupts.h"

namespace demo {

namespace {

constexpr uint16_t kMusicStart = 3;
constexpr uint16_t kMusicStop = 4;
constexpr uint16_t kMusicPosition = 13;
constexpr uint8_t kDriverGateway = 0x63;

uint16_t DriverCall(uint16_t function) {
  dos::PushWord(function);
  dos::Int(kDriverGateway);
  // Takes the function number off again, so the stack is level on return.
  dos::PopWord();
  return dos::regs().ax;
}

}  // namespace

void MusicStart() {
  DriverCall(kMusicStart);
}

void MusicStop() {
  DriverCall(kMusicStop);
}

uint16_t MusicPosition() {
  return DriverCall(kMusicPosition);
}

void WaitForMusic(uint16_t threshold) {
  // Order 2, row 16 reads as 0x0210, so a later order outranks every row of an earlier one.
  while (MusicPosition() < threshold) {
  }
}

}  // namespace demo
