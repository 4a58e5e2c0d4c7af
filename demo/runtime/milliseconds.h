// The run time's millisecond wait, measured on PIT channel 0's count rather than
// on any tick count (the frame timer stops the BIOS one). Its units per
// millisecond are calibrated once at program start under the BIOS setting, so
// while the frame timer runs the same request lasts about 0.3 times as long.
#pragma once

#include <cstdint>

namespace demo {

// Channel 0's count latched and complemented, so that it grows with time.
uint16_t ReadTimerCounter();
// 2386 units per millisecond for the BIOS's mode 3 (the count moves by 2 per
// clock), 1193 when one of up to 100 readings is even (mode 2 counts by 1).
void CalibrateMilliseconds();
uint32_t MillisecondUnits();

void WaitMilliseconds(uint16_t milliseconds);

}  // namespace demo
