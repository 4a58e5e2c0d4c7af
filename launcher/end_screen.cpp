/*
 * Composes the credits page once as character and attribute pairs and later puts it on the screen.
 * ResetState copies the image from EndScreenImage into the data segment; ShowEndScreen copies from
 * there to video memory, so ResetState has to come first. Build fills every cell before Rule and
 * Line draw the framed rows over the blanks.
 */
#include "launcher/end_screen.h"

#include <string>
#include <string_view>

#include "doslib/console.h"
#include "doslib/interrupts.h"
#include "launcher/launcher_state.h"

namespace launcher {

namespace {

using Screen = std::array<uint8_t, kScreenRows * kScreenColumns * 2>;

// Code page 437.
constexpr uint8_t kDoubleTopLeft = 0xC9, kDoubleTopRight = 0xBB, kDoubleBottomLeft = 0xC8,
                  kDoubleBottomRight = 0xBC, kDoubleHorizontal = 0xCD, kDoubleVertical = 0xBA,
                  kTeeLeft = 0xC7, kTeeRight = 0xB6, kSingleHorizontal = 0xC4;

constexpr uint8_t kFrame = 0x09;      // light blue
constexpr uint8_t kTitle = 0x0F;      // white
constexpr uint8_t kSubtitle = 0x0B;   // light cyan
constexpr uint8_t kHeading = 0x0E;    // yellow
constexpr uint8_t kBody = 0x07;       // grey
constexpr uint8_t kHighlight = 0x0D;  // light magenta

// Cells are two bytes, row by row: row 1, column 2 is cell 82 and starts at byte 164. Row and
// column are not checked, so callers must keep them on the screen.
void Put(Screen& s, int row, int column, uint8_t character, uint8_t attribute) {
  size_t at = size_t(row * kScreenColumns + column) * 2;
  s[at] = character;
  s[at + 1] = attribute;
}

void Rule(Screen& s, int row, uint8_t left, uint8_t line, uint8_t right) {
  Put(s, row, 0, left, kFrame);
  for (int c = 1; c < kScreenColumns - 1; ++c) Put(s, row, c, line, kFrame);
  Put(s, row, kScreenColumns - 1, right, kFrame);
}

// A framed row with text at `column`, or centred when column is negative.
void Line(Screen& s, int row, std::string_view text, uint8_t attribute, int column = -1) {
  Put(s, row, 0, kDoubleVertical, kFrame);
  // Clears the whole interior first, so that cells the text does not reach are grey blanks instead
  // of Build's background.
  for (int c = 1; c < kScreenColumns - 1; ++c) Put(s, row, c, ' ', kBody);
  Put(s, row, kScreenColumns - 1, kDoubleVertical, kFrame);
  int width = int(text.size());
  // Centring the 20 characters of the closing thanks gives (80 - 20) / 2 = column 30.
  int start = column >= 0 ? column : (kScreenColumns - width) / 2;
  // Text that is too long is cut before column 79, which keeps the right border whole.
  for (int i = 0; i < width && start + i < kScreenColumns - 1; ++i)
    Put(s, row, start + i, uint8_t(text[size_t(i)]), attribute);
}

Screen Build() {
  Screen s{};
  for (int row = 0; row < kScreenRows; ++row)
    for (int c = 0; c < kScreenColumns; ++c)
      Put(s, row, c, ' ', row < kShownRows ? kBlankAttribute : 0x07);

  Rule(s, 0, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  Line(s, 1, "T  O  V  E  K", kTitle);
  Line(s, 2, "a few minutes of light, motion and music for the VGA", kSubtitle);
  Rule(s, 3, kTeeLeft, kSingleHorizontal, kTeeRight);
  Line(s, 4, "What you have seen", kHeading, 3);
  // The space after \xFE also ends the hex escape; a hex digit directly behind it would be taken
  // into the character code.
  Line(s, 5, "\xFE pictures that fade in and out of the music", kBody, 5);
  Line(s, 6, "\xFE flat, Gouraud and texture-shaded objects on key-frame flights", kBody, 5);
  Line(s, 7, "\xFE a fractal landscape fly-over, water ripples, a warped picture", kBody, 5);
  Rule(s, 8, kTeeLeft, kSingleHorizontal, kTeeRight);
  Line(s, 9, "How it was made", kHeading, 3);
  Line(s, 10, "\xFE 320 x 200 in 256 colours, integer 3D with painter's depth sort", kBody, 5);
  Line(s, 11, "\xFE scenes timed by a 60 Hz frame timer against the tracker module", kBody, 5);
  Line(s, 12, "\xFE music on Gravis UltraSound or Sound Blaster, art from its own build", kBody, 5);
  Line(s, 13, "Thanks for watching!", kHighlight);
  Rule(s, 14, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  return s;
}

// Less than the 25 rows of the screen, so the line feeds from the top row move the cursor without
// scrolling the page.
constexpr int kPromptRow = 18;

}  // namespace

const Screen& EndScreenImage() {
  static const Screen screen = Build();
  return screen;
}

void ShowEndScreen() {
  dos::Registers& r = dos::regs();
  // Setting the mode clears the screen and homes the cursor, so it has to come before the copy and
  // the line feeds.
  r.ax = 0x0003;
  dos::Int(0x10);
  // 1920 words, a character and its attribute in each. The copy is a bus call because Linear
  // refuses the video window.
  dos::bus().RepMovs({0xB800, 0}, {dos::DataSegment(), State().endScreen}, kShownBytes / 2, 2);
  // CR, then one LF per row down to the prompt's row.
  dos::WriteText("\r" + std::string(kPromptRow, '\n'));
}

}  // namespace launcher
