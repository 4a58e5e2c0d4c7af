// Sine and cosine over 512 steps per turn, 256 standing for 1.0. One array of
// 1024 entries, SineTable first: cos(a) lies 512 entries after sin(a).
#pragma once

#include <cstdint>

namespace demo {

constexpr int kTrigSteps = 512;

extern int16_t TrigTables[2 * kTrigSteps];
extern int16_t* const SineTable;
extern int16_t* const CosineTable;

// Fills the tables from t18.dat (cosine first in the file); "Fichero no
// encontrado" when it cannot be opened. A short file leaves the rest as it was.
void LoadTrigTables();

}  // namespace demo
