/*
 * Sends text to the VGA's teletype output one byte at a time and checks it from two sides: the
 * words it leaves in text memory at 0xB8000 and the cursor that a frame snapshot reports. The
 * cases share a machine within a test, so a mode set comes before each text to clear the screen
 * and home the cursor.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

class TeletypeTest : public ::testing::Test {
 protected:
  void Type(const std::string& text) {
    for (char c : text) machine.vga().Teletype(uint8_t(c));
  }
  // A row takes 160 bytes, 80 cells of two bytes with the character low and the attribute high:
  // row 1, column 2 is read at 0xB80A4.
  uint16_t Cell(int row, int column) {
    return machine.memory().Word(0xB8000 + uint32_t(row * 160 + column * 2));
  }
  std::string Row(int row, int columns = 80) {
    std::string text;
    for (int c = 0; c < columns; ++c) text += char(Cell(row, c) & 0xFF);
    return text;
  }
  std::pair<int, int> Cursor() {
    VideoFrame frame = machine.vga().Snapshot();
    return {frame.cursorRow, frame.cursorColumn};
  }

  Machine machine{MachineConfig{}};
};

TEST_F(TeletypeTest, ControlCharactersMoveTheCursor) {
  struct Case {
    std::string text;
    std::string row0, row1;
    std::pair<int, int> cursor;
  };
  // A line feed alone keeps the column: "ab\ncd" goes from (0, 2) to (1, 2), so "cd" lands in
  // columns 2 and 3 and the cursor ends at (1, 4).
  const Case cases[] = {
      {"Hola", "Hola  ", "      ", {0, 4}},
      {"Hola\r\nX", "Hola  ", "X     ", {1, 1}},
      {"ab\bc", "ac    ", "      ", {0, 2}},
      {"\bx", "x     ", "      ", {0, 1}},   // backspace stops at column 0
      {"a\ab", "ab    ", "      ", {0, 2}},  // the bell writes nothing
      {"ab\ncd", "ab    ", "  cd  ", {1, 4}},
      {"abc\rX", "Xbc   ", "      ", {0, 1}},
  };
  for (const Case& c : cases) {
    machine.vga().SetMode(0x03);
    Type(c.text);
    EXPECT_EQ(Row(0, 6), c.row0) << c.text;
    EXPECT_EQ(Row(1, 6), c.row1) << c.text;
    EXPECT_EQ(Cursor(), c.cursor) << c.text;
  }
}

TEST_F(TeletypeTest, WrapsAtTheEndOfARowAndScrollsAtTheBottom) {
  machine.vga().SetMode(0x03);
  Type(std::string(80, 'a') + "b");
  EXPECT_EQ(Row(1, 2), "b ");
  EXPECT_EQ(Cursor(), (std::pair{1, 1}));

  machine.vga().SetMode(0x03);
  // The last line gets no line break, because one on row 24 would already scroll "line0" away
  // before it is checked.
  for (int i = 0; i < 25; ++i) Type("line" + std::to_string(i) + (i < 24 ? "\r\n" : ""));
  EXPECT_EQ(Row(0, 6), "line0 ");
  EXPECT_EQ(Cursor(), (std::pair{24, 6}));
  Type("\r\n");
  EXPECT_EQ(Row(0, 6), "line1 ") << "the top row scrolled away";
  EXPECT_EQ(Row(23, 6), "line24");
  EXPECT_EQ(Cell(24, 0), 0x0720) << "a blank bottom row";
  EXPECT_EQ(Cursor(), (std::pair{24, 0}));
}

TEST_F(TeletypeTest, KeepsTheAttributeOfTheScreenAndEndsOnRow18AfterTheEndScreen) {
  machine.vga().SetMode(0x03);
  // An end screen: 24 rows of light cyan, then CR and 18 LF.
  for (uint32_t i = 0; i < 24 * 80; ++i) machine.memory().SetWord(0xB8000 + i * 2, 0x0B20);
  // Writing to memory directly leaves the cursor at row 0, so 18 line feeds reach row 18 without
  // scrolling.
  Type("\r" + std::string(18, '\n'));
  EXPECT_EQ(Cursor(), (std::pair{18, 0}));
  Type("C>");
  EXPECT_EQ(Cell(18, 0), 0x0B43);
  // The end screen filled only rows 0 to 23, so row 24 still holds the blanks of the mode set.
  EXPECT_EQ(Cell(24, 0), 0x0720);
}

TEST_F(TeletypeTest, WritesNothingInGraphicsMode) {
  machine.vga().SetMode(0x13);
  Type("abc\r\n");
  EXPECT_EQ(Cursor(), (std::pair{0, 0}));
  EXPECT_EQ(machine.memory().Byte(0xA0000), 0);
}

}  // namespace
}  // namespace tovek
