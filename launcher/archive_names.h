// Finding a name in the ArchiveDirectory the way DOS would find a file: both the
// caller's name and each entry's name are turned into canonical form by DOS
// (INT 21h 60h) and compared, so every spelling of the same path matches.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace launcher {

struct ArchiveEntry {
  uint32_t offset;
  uint32_t size;
};

uint16_t ArchiveEntryCount();
ArchiveEntry ArchiveEntryAt(uint8_t index);

// The index of the entry that `name` (ASCIIZ in machine memory) resolves to, or
// -1 when there is none or DOS cannot resolve the name.
int MatchArchiveName(dos::FarPtr name);

}  // namespace launcher
