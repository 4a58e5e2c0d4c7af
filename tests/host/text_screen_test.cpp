/*
 * Checks how a text screen of 80 by 25 cells becomes UTF-8 for a terminal. One test converts
 * single code page 437 characters; the others fill a blank VideoFrame, place the cursor and
 * compare the whole rendered string, first plain, then with ANSI colours. The cursor matters as
 * much as the cells, because the output ends where it stands.
 */
#include "host/terminal/text_screen.h"

#include <gtest/gtest.h>

#include "host/terminal/cp437.h"

namespace tovek {
namespace {

// A cell is two bytes, character then attribute: row 2, column 4 is cell 164, at bytes 328 and
// 329. The range is not checked, so the text must fit on the screen.
void Put(VideoFrame& f, int row, int column, std::string_view text, uint8_t attribute = 0x07) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t cell = size_t(row * 80 + column) + i;
    f.text[cell * 2] = uint8_t(text[i]);
    f.text[cell * 2 + 1] = attribute;
  }
}

VideoFrame BlankScreen() {
  VideoFrame f;
  for (int row = 0; row < 25; ++row) Put(f, row, 0, std::string(80, ' '));
  return f;
}

TEST(Cp437, CharactersBecomeTheirUnicodeSymbols) {
  struct Case {
    uint8_t pc;
    const char* utf8;
  };
  for (const Case& c : std::vector<Case>{{'A', "A"},
                                         {0x00, " "},
                                         {0x01, "\u263A"},
                                         {0x7F, "\u2302"},
                                         {0x82, "\u00E9"},
                                         {0xA4, "\u00F1"},
                                         {0xB0, "\u2591"},
                                         {0xC9, "\u2554"},
                                         {0xDB, "\u2588"},
                                         {0xE1, "\u00DF"},
                                         {0xFB, "\u221A"},
                                         {0xFF, "\u00A0"}}) {
    std::string out;
    AppendUtf8(out, Cp437ToUnicode(c.pc));
    EXPECT_EQ(out, c.utf8) << int(c.pc);
  }
}

TEST(TextScreen, PlainTextStopsAtTheCursorSoThePromptFollows) {
  VideoFrame f = BlankScreen();
  // The literal is split because a hex escape takes in every hex digit after it, and the d of
  // "ditos" is one.
  Put(f, 0, 0,
      "Cr\x82"
      "ditos");
  Put(f, 2, 4, "\xC9\xCD\xBB");
  Put(f, 3, 0, "C:\\> ");
  f.cursorRow = 3;
  f.cursorColumn = 5;
  // Rows above the cursor lose trailing blanks; the cursor row keeps them up
  // to the cursor.
  EXPECT_EQ(RenderTextScreen(f, false), "Cr\u00E9ditos\n\n    \u2554\u2550\u2557\nC:\\> ");

  f.cursorRow = 2;
  f.cursorColumn = 0;
  EXPECT_EQ(RenderTextScreen(f, false), "Cr\u00E9ditos\n\n");
}

TEST(TextScreen, AttributesBecomeAnsiColours) {
  VideoFrame f = BlankScreen();
  Put(f, 0, 0, "ab", 0x1E);  // yellow on blue
  Put(f, 0, 2, "c", 0x04);   // red on black
  Put(f, 1, 0, "  ", 0x40);  // red background: not blank in colour
  Put(f, 1, 2, "d", 0x8F);   // blinking bright white
  f.cursorRow = 2;
  // VGA and ANSI number red and blue the other way round: background 1 (blue) becomes 44,
  // background 4 (red) 41. Foregrounds from 8 up move to the 90s, so 1Eh gives 93;44, and bit 7
  // becomes the blink code 5.
  EXPECT_EQ(RenderTextScreen(f, true),
            "\x1b[0;93;44mab\x1b[0;31;40mc\x1b[0m\n"
            "\x1b[0;30;41m  \x1b[0;97;40;5md\x1b[0m\n");
}

}  // namespace
}  // namespace tovek
