// The VGA DAC. A Palette holds 768 8-bit components (red, green, blue for 256
// entries) as a PCX file stores them; a DacPalette holds the 6-bit values that
// the DAC takes, each Palette component shifted right by 2. Every write of a
// whole table waits for the start of a retrace, so a fade moves one step per
// displayed frame.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kPaletteComponents = 768;

// The palette, after one retrace wait, through INT 10h 1012h.
void SetPalette(const uint8_t* palette);
// The 6-bit table, after one retrace wait, through ports 3C8h/3C9h.
void WriteDac(const uint8_t* dac);
// The DAC's 256 entries through INT 10h 1017h.
void ReadDac(uint8_t* dac);

}  // namespace demo
