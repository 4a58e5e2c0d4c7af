#include "demo/texobj/shade_table.h"

#include "demo/runtime/fatal_error.h"
#include "demo/texobj/far_array.h"
#include "doslib/file_stream.h"

namespace demo {

const uint8_t* ShadeTable = nullptr;

namespace {

FarArray<uint8_t> table;

// The file leaves out the first positions: they all hold the level-0 entry.
constexpr int kPositionsBeforeFile = 4;

}  // namespace

void LoadShadeTable(const char* name) {
  if (table.allocated()) FatalError(kInternalError);
  if (!FarArrayAlloc(table, kShadeTableBytes)) FatalError(kNoMemory);
  ShadeTable = table.items;
  dos::FileStream* file = dos::OpenFile(name, dos::FileMode::kReadBinary);
  if (!file) FatalError(kInternalError);
  for (int k = 0; k < kShadeTableBytes; ++k) {
    // Read on past the end without looking: the reader's -1 lands as 255.
    const uint8_t entry = uint8_t(dos::GetByte(file));
    if (k == 0)
      for (int p = 0; p < kPositionsBeforeFile; ++p) table[p] = entry;
    if (k + kPositionsBeforeFile < kShadeTableBytes) table[k + kPositionsBeforeFile] = entry;
  }
  dos::CloseFile(file);
}

void FreeShadeTable() {
  FarArrayFree(table);
  ShadeTable = nullptr;
}

void ResetShadeTable() {
  table = {};
  ShadeTable = nullptr;
}

}  // namespace demo
