// ShiftTable: how far a difference of two map cells displaces a pixel of the
// opening's picture, for a distortion strength D.
#pragma once

#include <cstdint>

namespace demo {

// 1024 signed bytes for k = -512 .. 511, entry k at position k + 512.
constexpr int kShiftTableEntries = 1024;
constexpr int kShiftTableMiddle = 512;

// Entry k = (k * D formed in 16 bits) >> 8 arithmetically, kept as a signed
// byte: floor(k * D / 256) wherever that fits, which covers every difference of
// two smoothed cells (|k| <= 234) for the strengths used.
void BuildShiftTable(int8_t* table, int16_t strength);

}  // namespace demo
