#include "machine/vga_default_palette.h"

namespace tovek {

namespace {

constexpr uint8_t kFull = 63;

// Rounds num / den to the nearest integer, halves downwards: the rounding that
// the table's level steps follow.
constexpr int RoundHalfDown(int num, int den) {
  return (2 * num + den - 1) / (2 * den);
}

void Set(DacTable& table, int index, int red, int green, int blue) {
  table[std::size_t(index) * 3] = uint8_t(red);
  table[std::size_t(index) * 3 + 1] = uint8_t(green);
  table[std::size_t(index) * 3 + 2] = uint8_t(blue);
}

// Entries 0-15: the sixteen text colours. Bits 0-2 switch blue, green and red to
// two thirds, bit 3 adds a third to all three; colour 6 is brown, not dark yellow.
void AddTextColours(DacTable& table) {
  constexpr int kTwoThirds = 42, kThird = 21;
  for (int i = 0; i < 16; ++i) {
    int bright = (i & 8) ? kThird : 0;
    int red = ((i & 4) ? kTwoThirds : 0) + bright;
    int green = ((i & 2) ? kTwoThirds : 0) + bright;
    int blue = ((i & 1) ? kTwoThirds : 0) + bright;
    if (i == 6) green = kThird;
    Set(table, i, red, green, blue);
  }
}

// Entries 16-31: sixteen greys from black to white, spaced for the eye rather
// than evenly.
void AddGreys(DacTable& table) {
  constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) Set(table, 16 + i, kGreys[i], kGreys[i], kGreys[i]);
}

// One block of 24 hues at one value and saturation: the colour wheel from blue
// through magenta, red, yellow, green and cyan back towards blue, each leg in
// four steps between the block's lowest and highest level.
void AddHueBlock(DacTable& table, int first, int high, int low) {
  int level[5];
  for (int j = 0; j < 5; ++j) level[j] = low + RoundHalfDown((high - low) * j, 4);
  const int L0 = level[0], L4 = level[4];
  for (int step = 0; step < 4; ++step) {
    int rising = level[step], falling = level[4 - step];
    Set(table, first + step, rising, L0, L4);        // blue to magenta
    Set(table, first + 4 + step, L4, L0, falling);   // magenta to red
    Set(table, first + 8 + step, L4, rising, L0);    // red to yellow
    Set(table, first + 12 + step, falling, L4, L0);  // yellow to green
    Set(table, first + 16 + step, L0, L4, rising);   // green to cyan
    Set(table, first + 20 + step, L0, falling, L4);  // cyan to blue
  }
}

DacTable Build() {
  DacTable table{};
  AddTextColours(table);
  AddGreys(table);
  // Entries 32-247: three values (full, dark, darkest), each in three
  // saturations: pure (lowest level 0), pastel (half the value) and pale (five
  // sevenths of it). Entries 248-255 stay black.
  constexpr int kValues[3] = {kFull, 28, 16};
  int first = 32;
  for (int value : kValues) {
    AddHueBlock(table, first, value, 0);
    AddHueBlock(table, first + 24, value, RoundHalfDown(value, 2));
    AddHueBlock(table, first + 48, value, RoundHalfDown(value * 5, 7));
    first += 72;
  }
  return table;
}

}  // namespace

const DacTable& DefaultDacTable() {
  static const DacTable table = Build();
  return table;
}

}  // namespace tovek
