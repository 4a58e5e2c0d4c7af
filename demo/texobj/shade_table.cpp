#include "demo/texobj/shade_table.h"

#include "demo/runtime/far_block.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/kept_fresh.h"
#include "doslib/far_memory.h"
#include "doslib/file_stream.h"

namespace demo {

const uint8_t* ShadeTable = nullptr;

namespace {

dos::FarPtr block{};
uint8_t* table = nullptr;

KeptFresh freshShadeTable(ShadeTable);
KeptFresh freshBlock(block);
KeptFresh freshTable(table);

// The file leaves out the first positions: they all hold the level-0 entry.
constexpr int kPositionsBeforeFile = 4;

}  // namespace

void LoadShadeTable(const char* name) {
  if (block.seg != 0) FatalError(kInternalError);
  block = FarAllocOrEnd(kShadeTableBytes);
  ShadeTable = table = dos::HostPtr(block);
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
  if (block.seg != 0) dos::FarFree(block);
  block = {};
  ShadeTable = table = nullptr;
}

}  // namespace demo
