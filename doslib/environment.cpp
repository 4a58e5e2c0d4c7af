/*
 * Looks up environment strings and the command tail directly in machine memory, starting from the
 * PSP, and asks DOS for its version. The strings are copied out, so later changes to that memory
 * do not affect them.
 */
#include "doslib/environment.h"

#include <cstring>

#include "doslib/interrupts.h"

namespace dos {

namespace {

constexpr uint16_t kEnvironmentPointer = 0x2C;
constexpr uint16_t kCommandTail = 0x80;
// An environment block never exceeds 32 KiB; a damaged one ends the search.
constexpr uint32_t kEnvironmentLimit = 0x8000;

}  // namespace

std::string GetEnv(const char* name) {
  uint16_t segment = bus().ReadWord(PspSegment(), kEnvironmentPointer);
  if (segment == 0) return {};
  const uint8_t* block = bus().Linear(segment, 0);
  size_t nameLength = std::strlen(name);
  uint32_t i = 0;
  while (i < kEnvironmentLimit && block[i] != 0) {
    uint32_t start = i;
    while (i < kEnvironmentLimit && block[i] != 0) ++i;
    std::string entry(reinterpret_cast<const char*>(block + start), i - start);
    ++i;
    // The size test keeps entry[nameLength] inside the string. For PATH, "PATH=C:\" yields "C:\",
    // while "PATHEXT=.COM" fails because 'E' stands where '=' must be; case must match exactly.
    if (entry.size() > nameLength && entry.compare(0, nameLength, name) == 0 &&
        entry[nameLength] == '=')
      return entry.substr(nameLength + 1);
  }
  return {};
}

std::string CommandTail() {
  const uint8_t* tail = bus().Linear(PspSegment(), kCommandTail);
  // 127 is all that fits: 80h + 1 + 127 = 100h, the end of the PSP.
  uint8_t count = tail[0] > 127 ? 127 : tail[0];
  return std::string(reinterpret_cast<const char*>(tail + 1), count);
}

uint16_t DosVersion() {
  Int21(0x30);
  Registers& r = regs();
  // DOS 3.30 returns AL = 3 and AH = 30, giving 0x031E, so versions compare as plain numbers.
  return uint16_t(r.al() << 8 | r.ah());
}

}  // namespace dos
