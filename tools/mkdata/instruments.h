// The module's instruments, synthesized: drums from noise and swept sines,
// a bass, a pad of detuned saws, a square lead, a bell and the last chord. Pitched instruments hold
// one cycle of C in 32 samples (64 for the bass) at the C-2 playback rate.
#pragma once

#include <vector>

#include "tools/mkdata/protracker.h"

namespace mkdata {

// Sample numbers (1-based) in the order MakeInstruments returns them.
enum Instrument : int {
  kKick = 1,
  kSnare,
  kClosedHat,
  kOpenHat,
  kBass,
  kPad,
  kLead,
  kBell,
  kLastChord
};

std::vector<ModSample> MakeInstruments();

}  // namespace mkdata
