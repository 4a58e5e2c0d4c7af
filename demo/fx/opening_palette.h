// The opening's colours over its 320 frames. The picture's own DacPalette P and
// the working table W that the DAC is given:
//   t =   0 ..  63  entries 10..255 from P[0] in: (P[0] (63 - t) + P[c] t) >> 6
//   t =  64 .. 191  entries 64..255 towards P[5]: (P[c] (128 - u) + P[5] u) >> 7,
//                   u = t - 64; 10..63 keep their value of t = 63
//   t = 192 .. 255  nothing changes, nothing is written
//   t = 256 .. 319  v = t - 256; at v = 0, P[64..255] become P[5] in P itself;
//                   then every entry (P[c] (63 - v)) >> 6, black at v = 63
// Entries 0..9 keep the picture's colours until the last phase: they are the
// panels' colours.
#pragma once

#include <cstdint>

namespace demo {

constexpr uint16_t kOpeningFrames = 320;

// Brings the working table to frame t; true when it must be written to the DAC.
bool OpeningPaletteStep(uint16_t t, uint8_t* picture, uint8_t* working);

// How strongly the map bends the picture at frame t, or 0 from frame 192 on,
// where the strength of frame 191 (15) stays and the ShiftTable is not rebuilt.
int16_t OpeningDistortion(uint16_t t);

}  // namespace demo
