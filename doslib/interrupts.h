// Raising interrupts and reading and setting interrupt vectors through DOS.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace dos {

// INT n with the registers as they are.
void Int(uint8_t n);
// INT 21h with AH = function (other registers as set by the caller); returns
// false and leaves the DOS error code in AX when the call sets carry.
bool Int21(uint8_t function);
void PushWord(uint16_t value);
uint16_t PopWord();

FarPtr GetVector(uint8_t n);        // INT 21h 35h
void SetVector(uint8_t n, FarPtr);  // INT 21h 25h

// The vectors that the run time takes over at start (00h, 02h, 1Bh, 21h, 23h,
// 24h, 34h-3Fh, 75h): exchanges the values found at start with the run time's own.
void SwapVectors();

}  // namespace dos
