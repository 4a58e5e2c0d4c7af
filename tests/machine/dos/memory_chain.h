// Reading DOS's chain of memory control blocks from outside the machine, as a
// check after a run: is it intact, and how much of it do programs still hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/dos.h"
#include "machine/machine.h"

namespace tovek::dos_test {

// Walks the blocks from the first to the last: every header signed 'M' or
// 'Z', every block inside conventional memory, the last one ending at its top.
// The paragraphs held by blocks that are not free, or nothing with `why` set
// when the chain is damaged.
inline std::optional<uint32_t> HeldParagraphs(Machine& machine, std::string* why = nullptr) {
  const uint32_t top = machine.dos().conventionalMemory().topSegment();
  const Memory& memory = machine.memory();
  auto damaged = [&](const char* what) -> std::optional<uint32_t> {
    if (why) *why = what;
    return std::nullopt;
  };
  uint32_t mcb = DosMemory::kFirstBlock, held = 0;
  for (uint32_t blocks = 0; blocks <= 0x10000; ++blocks) {
    const char signature = char(memory.Byte(mcb * 16));
    const uint16_t owner = memory.Word(mcb * 16 + 1);
    const uint32_t end = mcb + 1 + memory.Word(mcb * 16 + 3);
    if (signature != 'M' && signature != 'Z') return damaged("a header is damaged");
    if (end > top) return damaged("a block runs past the top");
    if (owner != 0) held += end - mcb;
    if (signature == 'Z') return end == top ? std::optional(held) : damaged("the chain ends early");
    mcb = end;
  }
  return damaged("the chain loops");
}

}  // namespace tovek::dos_test
