/*
 * Passes interrupts to the machine's bus and manages the vectors the run time takes over.
 * SaveRunTimeVectors has to run first: until then SwapVectors and RestoreRunTimeVectors do
 * nothing. Int21 writes only AH, so callers load the other registers beforehand and read results
 * from the same set.
 */
#include "doslib/interrupts.h"

#include <array>

#include "doslib/run_time.h"

namespace dos {

namespace {

constexpr std::array<uint8_t, 19> kRunTimeVectors = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34,
                                                     0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B,
                                                     0x3C, 0x3D, 0x3E, 0x3F, 0x75};

// The other side of each exchange: at start the vectors as found; after
// SwapVectors the run time's own.
std::array<FarPtr, kRunTimeVectors.size()> setAside{};
bool vectorsSaved = false;
bool swapped = false;

}  // namespace

void Int(uint8_t n) {
  bus().Interrupt(n);
}

bool Int21(uint8_t function) {
  regs().set_ah(function);
  Int(0x21);
  return !regs().carry();
}

void PushWord(uint16_t value) {
  bus().Push(value);
}
uint16_t PopWord() {
  return bus().Pop();
}

FarPtr GetVector(uint8_t n) {
  Registers& r = regs();
  // Function 35h answers in ES:BX, so the caller's ES is put back afterwards; AX and BX are not
  // preserved.
  uint16_t es = r.es;
  r.set_al(n);
  Int21(0x35);
  FarPtr v{r.es, r.bx};
  r.es = es;
  return v;
}

void SetVector(uint8_t n, FarPtr v) {
  Registers& r = regs();
  uint16_t ds = r.ds;
  r.ds = v.seg;
  r.dx = v.off;
  r.set_al(n);
  Int21(0x25);
  r.ds = ds;
}

// Calls work in pairs: the first puts the start vectors in force and sets the current ones aside,
// the second reverses that.
void SwapVectors() {
  if (!vectorsSaved) return;
  for (size_t i = 0; i < kRunTimeVectors.size(); ++i) {
    FarPtr current = GetVector(kRunTimeVectors[i]);
    SetVector(kRunTimeVectors[i], setAside[i]);
    setAside[i] = current;
  }
  swapped = !swapped;
}

void ResetVectors() {
  setAside = {};
  vectorsSaved = false;
  swapped = false;
}

void SaveRunTimeVectors() {
  for (size_t i = 0; i < kRunTimeVectors.size(); ++i) setAside[i] = GetVector(kRunTimeVectors[i]);
  vectorsSaved = true;
  swapped = false;
}

void RestoreRunTimeVectors() {
  // While swapped, the vectors found at start are already in place.
  if (!vectorsSaved || swapped) return;
  for (size_t i = 0; i < kRunTimeVectors.size(); ++i) SetVector(kRunTimeVectors[i], setAside[i]);
  // Cleared so that a second call does nothing.
  vectorsSaved = false;
}

}  // namespace dos
