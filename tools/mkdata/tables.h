// The two tables of the distribution: the trigonometric table t18.dat and the
// light-to-colour shade table t22.dat of the torus texture.
#pragma once

#include <array>
#include <cstdint>

#include "tools/mkdata/bytes.h"

namespace mkdata {

// 512 little-endian 16-bit values round(256 cos(2 pi i / 512)), then 512 of sin.
Bytes MakeTrigTable();

// The palette index drawn for texture colour c at light level L (0 .. 127), for
// a palette of 8-bit components: nearest 6-bit colour to the level's target,
// lowest index on a tie.
uint8_t ShadeEntry(const std::array<uint8_t, 768>& palette, int level, int colour);

// 32768 bytes: byte k is the entry of table position k + 4; the last four bytes
// have no position and are 0.
Bytes MakeShadeTable(const std::array<uint8_t, 768>& palette);

}  // namespace mkdata
