// The 80 x 25 colour text screen at B800h as the video BIOS keeps it: the
// cells, the cursor in the BIOS data area, and the teletype that CON output
// goes through.
#pragma once

#include <cstdint>

#include "machine/memory.h"

namespace tovek {

// Video fields of the BIOS data area (segment 0040h), as linear addresses.
namespace bios_data {
constexpr uint32_t kVideoMode = 0x449;     // byte
constexpr uint32_t kColumns = 0x44A;       // word
constexpr uint32_t kCursorPages = 0x450;   // 8 pages of (column, row)
constexpr uint32_t kCursorShape = 0x460;   // word: end line, start line
constexpr uint32_t kActivePage = 0x462;    // byte
constexpr uint32_t kRowsMinusOne = 0x484;  // byte
}  // namespace bios_data

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr uint8_t kTextAttribute = 0x07;  // light grey on black
constexpr uint32_t kTextMemory = 0xB8000;
constexpr uint32_t kTextMemoryBytes = 0x8000;

struct TextCursor {
  uint8_t row = 0;
  uint8_t column = 0;
};

TextCursor ReadCursor(const Memory& memory, uint8_t page = 0);
void WriteCursor(Memory& memory, TextCursor cursor, uint8_t page = 0);

// Fills all of text memory with blanks in the standard attribute.
void ClearTextMemory(Memory& memory);

// One character as the BIOS teletype writes it on page 0: CR, LF, BS and BEL
// are controls, anything else is stored at the cursor (keeping the cell's
// attribute) and moves it on, wrapping at the end of a row; the screen scrolls
// up when the cursor would leave the last row.
void TeletypeWrite(Memory& memory, uint8_t character);

}  // namespace tovek
