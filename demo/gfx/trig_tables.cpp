#include "demo/gfx/trig_tables.h"

#include "demo/runtime/fatal_error.h"
#include "demo/runtime/kept_fresh.h"
#include "doslib/file_stream.h"

namespace demo {

int16_t TrigTables[2 * kTrigSteps] = {};
int16_t* const SineTable = TrigTables;
int16_t* const CosineTable = TrigTables + kTrigSteps;

namespace {

KeptFresh freshTrigTables(TrigTables);

}  // namespace

namespace {

// The file holds little-endian words; read them byte by byte so the host's order
// does not matter.
void ReadTable(dos::FileStream* file, int16_t* table) {
  uint8_t bytes[2 * kTrigSteps];
  uint32_t got = dos::ReadBytes(file, bytes, sizeof bytes);
  for (uint32_t i = 0; i + 1 < got; i += 2) table[i / 2] = int16_t(bytes[i] | bytes[i + 1] << 8);
}

}  // namespace

void LoadTrigTables() {
  dos::FileStream* file = dos::OpenFile("t18.dat", dos::FileMode::kReadBinary);
  if (!file) FatalError(kFileNotFound);
  ReadTable(file, CosineTable);
  ReadTable(file, SineTable);
  dos::CloseFile(file);
}

}  // namespace demo
