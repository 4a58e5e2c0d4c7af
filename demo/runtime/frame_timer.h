// The 60 Hz frame timer: PIT channel 0 reprogrammed, INT 08h taken over by a
// handler that only counts. While it runs the BIOS time of day stands still.
#pragma once

#include <cstdint>

namespace demo {

constexpr uint32_t kPitInputHz = 1193180;

// Interrupts of the frame timer since StartFrameTimer; readers work with
// differences from a value they noted.
extern uint32_t TickCount;

// TickCount = 0, FrameTimerTick on INT 08h (installed before the rate changes),
// then channel 0 at 1193180 / rate.
void StartFrameTimer(uint16_t rate);
// The BIOS rate (divisor 65536, mode 3) and the saved INT 08h handler back; does
// nothing before StartFrameTimer, and a second call repeats the same restore.
void StopFrameTimer();
// Channel 0, low then high byte, mode 3, binary; 0 stands for 65536. Interrupts
// are enabled afterwards whatever they were before.
void SetTimerDivisor(uint16_t divisor);
// The INT 08h handler: one increment of TickCount and the end of interrupt.
void FrameTimerTick();

}  // namespace demo
