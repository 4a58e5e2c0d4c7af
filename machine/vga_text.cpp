/*
 * Keeps the text screen entirely in emulated memory: cells as character and attribute pairs,
 * cursors as column and row pairs in the BIOS data area. The teletype reads the cursor, works on a
 * row that may step one past the last, scrolls if it did, and stores the cursor again. No state
 * lives here between calls.
 */
#include "machine/vga_text.h"

namespace tovek {

namespace {

constexpr uint32_t kRowBytes = kTextColumns * 2;
constexpr uint16_t kBlankCell = uint16_t(kTextAttribute << 8 | ' ');

uint32_t CellAddress(int row, int column) {
  return kTextMemory + uint32_t(row) * kRowBytes + uint32_t(column) * 2;
}

// Works from the top down, so that each row is copied before the next step overwrites it.
void ScrollUp(Memory& memory) {
  for (int row = 1; row < kTextRows; ++row) {
    for (uint32_t i = 0; i < kRowBytes; ++i) {
      memory.SetByte(CellAddress(row - 1, 0) + i, memory.Byte(CellAddress(row, 0) + i));
    }
  }
  for (int column = 0; column < kTextColumns; ++column) {
    memory.SetWord(CellAddress(kTextRows - 1, column), kBlankCell);
  }
}

}  // namespace

TextCursor ReadCursor(const Memory& memory, uint8_t page) {
  // The mask keeps the page within the eight stored cursors: page 9 uses the slot of page 1.
  uint32_t at = bios_data::kCursorPages + uint32_t(page & 7) * 2;
  return {memory.Byte(at + 1), memory.Byte(at)};
}

void WriteCursor(Memory& memory, TextCursor cursor, uint8_t page) {
  uint32_t at = bios_data::kCursorPages + uint32_t(page & 7) * 2;
  memory.SetByte(at, cursor.column);
  memory.SetByte(at + 1, cursor.row);
}

void ClearTextMemory(Memory& memory) {
  for (uint32_t i = 0; i < kTextMemoryBytes; i += 2) memory.SetWord(kTextMemory + i, kBlankCell);
}

void TeletypeWrite(Memory& memory, uint8_t character) {
  TextCursor cursor = ReadCursor(memory);
  // A cursor placed outside the screen through INT 10h is pulled back in
  // before anything is written relative to it.
  int row = cursor.row < kTextRows ? cursor.row : kTextRows - 1;
  int column = cursor.column < kTextColumns ? cursor.column : kTextColumns - 1;
  switch (character) {
    case '\r':
      column = 0;
      break;
    case '\n':
      ++row;
      break;
    case '\b':
      if (column > 0) --column;
      break;
    case '\a':
      break;
    default:
      memory.SetByte(CellAddress(row, column), character);
      // From row 24, column 79 this gives row 25, column 0, which the check below turns into a
      // scroll.
      if (++column == kTextColumns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row == kTextRows) {
    ScrollUp(memory);
    row = kTextRows - 1;
  }
  WriteCursor(memory, {uint8_t(row), uint8_t(column)});
}

}  // namespace tovek
