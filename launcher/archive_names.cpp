/*
 * Resolves names against the constant directory. MatchArchiveName has DOS canonicalise the
 * caller's name once and then each entry's in turn, into two separate buffers of the launcher
 * state, and compares the results. Entry names are passed to DOS from the machine's memory at
 * s.directory, while the count, offsets and sizes come from the constant table.
 */
#include "launcher/archive_names.h"

#include <cstring>

#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "launcher/archive_table.h"
#include "launcher/launcher_state.h"

namespace launcher {

namespace {

uint32_t Dword(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Canonical(dos::FarPtr name, uint16_t buffer) {
  // DS, SI, ES and DI are not restored afterwards.
  dos::Registers& r = dos::regs();
  r.ds = name.seg;
  r.si = name.off;
  r.es = dos::DataSegment();
  r.di = buffer;
  return dos::Int21(0x60);
}

// Equal up to and including the NUL; two names without a NUL in the buffer's
// length are not equal.
bool SameName(const uint8_t* a, const uint8_t* b) {
  for (uint16_t i = 0; i < kCanonicalNameBytes; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return false;
}

}  // namespace

uint16_t ArchiveEntryCount() {
  const unsigned char* d = DirectoryBytes();
  uint16_t count = uint16_t(d[kCountOffset] | d[kCountOffset + 1] << 8);
  // A larger count is cut to 32, which keeps the search inside the table.
  return count > kDirectoryEntries ? uint16_t(kDirectoryEntries) : count;
}

ArchiveEntry ArchiveEntryAt(uint8_t index) {
  // Entry 1 starts at 6 + 20 = 26, so its offset is read at 38 and its size at 42.
  const unsigned char* e = DirectoryBytes() + kFirstEntryOffset + size_t(index) * kEntryBytes;
  return {Dword(e + kEntryNameBytes), Dword(e + kEntryNameBytes + 4)};
}

int MatchArchiveName(dos::FarPtr name) {
  const LauncherState& s = State();
  if (!Canonical(name, s.callerName)) return -1;
  const uint8_t* caller = dos::HostPtr(s.callerName);
  const uint8_t* entry = dos::HostPtr(s.entryName);
  uint16_t count = ArchiveEntryCount();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t entryName = uint16_t(s.directory + kFirstEntryOffset + i * kEntryBytes);
    // An entry DOS cannot resolve matches nothing.
    if (!Canonical({dos::DataSegment(), entryName}, s.entryName)) continue;
    if (SameName(caller, entry)) return i;
  }
  return -1;
}

}  // namespace launcher
