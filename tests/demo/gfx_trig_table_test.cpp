/*
 * Checks LoadTrigTables against a t18.dat computed here: the file holds cosine before sine, memory
 * the reverse. A full turn is 512 entries, so a quarter turn is 128, and values are scaled by 256.
 * A short file and a missing one are covered as well.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "demo/gfx/trig_tables.h"
#include "demo/runtime/fatal_error.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

// lround rounds halves away from zero, so opposite angles give values that differ only in sign.
// For 45 degrees, 256 * 0.7071 = 181.02 becomes 181.
int16_t Scaled(double value) {
  return int16_t(std::lround(256 * value));
}

// t18.dat as shipped: 512 cosine words, then 512 sine words, little-endian.
std::string TrigFile() {
  std::string file;
  auto word = [&](int16_t v) {
    file += char(uint16_t(v) & 0xFF);
    file += char(uint16_t(v) >> 8);
  };
  const double step = 2 * std::numbers::pi / 512;
  for (int i = 0; i < 512; ++i) word(Scaled(std::cos(i * step)));
  for (int i = 0; i < 512; ++i) word(Scaled(std::sin(i * step)));
  return file;
}

TEST(DemoTrigTables, CosineFirstInTheFileSineFirstInMemory) {
  DemoProbe probe;
  probe.folder().Write("t18.dat", TrigFile());
  probe.Run([&] {
    demo::LoadTrigTables();
    struct Entry {
      const int16_t* table;
      int index;
      int16_t value;
    };
    const Entry entries[] = {
        {demo::CosineTable, 0, 256}, {demo::CosineTable, 256, -256}, {demo::CosineTable, 128, 0},
        {demo::SineTable, 128, 256}, {demo::SineTable, 384, -256},   {demo::SineTable, 0, 0},
        {demo::SineTable, 64, 181},  {demo::CosineTable, 448, 181},
    };
    for (const Entry& e : entries)
      EXPECT_EQ(e.table[e.index], e.value)
          << (e.table == demo::SineTable ? "sin " : "cos ") << e.index;
    // Whoever holds the position of sin(a) finds cos(a) 512 entries on.
    EXPECT_EQ(demo::SineTable, demo::TrigTables);
    EXPECT_EQ(demo::TrigTables[100 + 512], demo::CosineTable[100]);
  });
}

TEST(DemoTrigTables, AShortFileLeavesTheRestAsItWas) {
  DemoProbe probe;
  // 1024 bytes are the whole cosine half, and 6 more are sine words 0 to 2. Entry 3 would be 9 and
  // entry 128 would be 256 if they had been read, so the zeros show they were not.
  probe.folder().Write("t18.dat", TrigFile().substr(0, 1024 + 6));
  probe.Run([&] {
    demo::LoadTrigTables();
    EXPECT_EQ(demo::CosineTable[511], Scaled(std::cos(511 * 2 * std::numbers::pi / 512)));
    EXPECT_EQ(demo::SineTable[2], Scaled(std::sin(2 * 2 * std::numbers::pi / 512)));
    EXPECT_EQ(demo::SineTable[3], 0);
    EXPECT_EQ(demo::SineTable[128], 0);
  });
}

TEST(DemoTrigTables, AMissingFileEndsTheProgram) {
  DemoProbe probe;
  int code = probe.RunUntilExit([] { demo::LoadTrigTables(); });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(probe.console, "Fichero no encontrado\r\n");
}

}  // namespace
}  // namespace demo_test
