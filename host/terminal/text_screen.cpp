/*
 * Turns a text frame into UTF-8 lines from the top down to the cursor, with ANSI colours if asked.
 * Each cell is two bytes, character then attribute, so a row takes 160 bytes.
 */
#include "host/terminal/text_screen.h"

#include <algorithm>

#include "host/terminal/cp437.h"

namespace tovek {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The VGA orders colours blue-green-red; ANSI orders them red-green-blue.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute 0x1E gives "0;93;44": foreground 14 is bright, 90 + 3, and background 1 is 40 + 4. The
// leading 0 clears a blink left by the cell before.
std::string Sgr(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  std::string code = "\x1b[0;";
  code += std::to_string((foreground & 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  code += ';';
  code += std::to_string(40 + kAnsiColour[background]);
  if (attribute & 0x80) code += ";5";
  return code + "m";
}

// With colours on, a space on a coloured background is visible and must not be trimmed.
bool IsBlank(uint8_t character, uint8_t attribute, bool ansiColours) {
  bool empty = character == ' ' || character == 0 || character == 0xFF;
  return empty && (!ansiColours || (attribute & 0x70) == 0);
}

void AppendCells(std::string& out, const VideoFrame& frame, int row, int end, bool ansiColours,
                 bool trim) {
  const uint8_t* cells = frame.text.data() + row * kColumns * 2;
  while (trim && end > 0 && IsBlank(cells[(end - 1) * 2], cells[(end - 1) * 2 + 1], ansiColours))
    --end;
  // No attribute equals -1, so the first cell always sets its colours.
  int current = -1;
  for (int column = 0; column < end; ++column) {
    uint8_t attribute = cells[column * 2 + 1];
    if (ansiColours && attribute != current) {
      out += Sgr(attribute);
      current = attribute;
    }
    AppendUtf8(out, Cp437ToUnicode(cells[column * 2]));
  }
  if (ansiColours && current >= 0) out += "\x1b[0m";
}

}  // namespace

std::string RenderTextScreen(const VideoFrame& frame, bool ansiColours) {
  std::string out;
  int cursorRow = std::min<int>(frame.cursorRow, kRows - 1);
  // The column is an exclusive end, so 80, the whole row, is allowed, while the row stops at 24.
  int cursorColumn = std::min<int>(frame.cursorColumn, kColumns);
  for (int row = 0; row < cursorRow; ++row) {
    AppendCells(out, frame, row, kColumns, ansiColours, true);
    out += '\n';
  }
  // The cursor's row keeps its blanks: the prompt goes right after them.
  AppendCells(out, frame, cursorRow, cursorColumn, ansiColours, false);
  return out;
}

}  // namespace tovek
