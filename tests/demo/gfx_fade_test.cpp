/*
 * Checks the palette fades first as plain component arithmetic, then as whole fades run inside a
 * DemoProbe. The probe records the port writes, DacTablesWritten cuts them into 768-byte tables,
 * and their number, order and content are compared with tables built from TestPalette. Each run
 * sets graphics mode first, and the recorder is cleared just before a fade whose tables are
 * counted, or earlier writes would count as well.
 */
#include <array>
#include <vector>

#include "demo/gfx/fades.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/screen.h"
#include "machine/vga.h"
#include "machine/vga_dac.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

using Table = std::array<uint8_t, 768>;

TEST(DemoFades, ComponentFormulasTruncateAndDropTheLowTwoBits) {
  struct Case {
    const char* fade;
    uint8_t c;
    int16_t step, n;
    uint8_t dac;
  };
  // In the wrapped row -14536 / 200 truncates to -72, the signed shift gives -18, and its low byte
  // is 238. Cutting to a byte before the shift would give 184 >> 2 = 46.
  const Case cases[] = {
      {"out", 255, 64, 64, 63},  // first step: the palette itself
      {"out", 255, 0, 64, 0},    // last step: black
      {"out", 200, 32, 64, 25},  // 100 >> 2
      {"out", 7, 63, 64, 1},     // 441 / 64 = 6, >> 2
      // The product is formed in 16 bits: 255 * 200 wraps to -14536.
      {"out", 255, 200, 200, 238},
      {"in", 255, 0, 64, 0},
      {"in", 255, 64, 64, 63},
      {"in", 3, 64, 64, 0},  // a component of 3 never reaches the DAC
      {"in", 3, 32, 64, 0},
      {"white", 0, 0, 16, 63},  // first step all white
      {"white", 0, 15, 16, 3},  // last step: black stays at 3
      {"white", 255, 15, 16, 63},
      {"white", 100, 15, 16, 27},  // (1500 + 255) / 16 = 109, >> 2
      {"white", 0, 0, 1, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fade << " c=" << int(c.c) << " step=" << c.step << " n=" << c.n);
    uint8_t got = std::string(c.fade) == "out"  ? demo::FadeOutComponent(c.c, c.step, c.n)
                  : std::string(c.fade) == "in" ? demo::FadeInComponent(c.c, c.step, c.n)
                                                : demo::FadeFromWhiteComponent(c.c, c.step, c.n);
    EXPECT_EQ(int(got), int(c.dac));
  }
}

// The tables written through ports 3C8h/3C9h, in order.
std::vector<Table> DacTablesWritten(const RecordingBus& bus) {
  // A 0 written to 3C8h opens a table, and each byte to 3C9h fills its next place. Bytes before
  // the first opening or past the 768th are dropped; a table cut short keeps zeros at its end.
  std::vector<Table> tables;
  int at = -1;
  for (const PortWrite& w : bus.outs) {
    if (w.port == 0x3C8 && w.value == 0) {
      tables.emplace_back();
      at = 0;
    } else if (w.port == 0x3C9 && at >= 0 && at < 768) {
      tables.back()[size_t(at++)] = w.value;
    }
  }
  return tables;
}

Table TestPalette() {
  Table p;
  // 37 is odd, so any 256 consecutive values all differ and a displaced table shows up. The first
  // three then become edge cases: 0, 3 (lost by >> 2) and 255 (63 in the DAC).
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 % 256);
  p[0] = 0;
  p[1] = 3;
  p[2] = 255;
  return p;
}

Table Shifted(const Table& palette) {
  Table dac;
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(palette[i] >> 2);
  return dac;
}

Table Filled(uint8_t v) {
  Table t;
  t.fill(v);
  return t;
}

TEST(DemoFades, StepCountsAndTheirFirstAndLastTables) {
  const Table palette = TestPalette();
  struct Case {
    const char* name;
    void (*fade)(const uint8_t*, int16_t);
    int16_t n;
    size_t steps;
    Table first, last;
  };
  const Case cases[] = {
      {"FadeIn 64", demo::FadeIn, 64, 65, Filled(0), Shifted(palette)},
      {"FadeOut 64", demo::FadeOut, 64, 65, Shifted(palette), Filled(0)},
      {"FadeOut 16", demo::FadeOut, 16, 17, Shifted(palette), Filled(0)},
      {"FadeFromWhite 1", demo::FadeFromWhite, 1, 1, Filled(63), Filled(63)},
  };
  DemoProbe probe;
  probe.Run([&] {
    demo::SetGraphicsMode();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      probe.recorder().outs.clear();
      c.fade(palette.data(), c.n);
      std::vector<Table> tables = DacTablesWritten(probe.recorder());
      ASSERT_EQ(tables.size(), c.steps);
      EXPECT_EQ(tables.front(), c.first);
      EXPECT_EQ(tables.back(), c.last);
    }
  });
}

TEST(DemoFades, FromWhiteStopsOneStepShortSoBlackStaysAtThree) {
  Table palette = TestPalette();
  palette[3] = palette[4] = palette[5] = 0;  // entry 1 black
  DemoProbe probe;
  probe.Run([&] {
    demo::SetGraphicsMode();
    probe.recorder().outs.clear();
    demo::FadeFromWhite(palette.data(), 16);
    EXPECT_EQ(DacTablesWritten(probe.recorder()).size(), 16u);
  });
  // This reads what the DAC holds after the run, as flat bytes, three to an entry. For black the
  // last step gives (0 * 15 + 255) / 16 = 15, and 15 >> 2 = 3.
  const tovek::DacTable& dac = probe.machine().vga().dac().table();
  const uint8_t* shown = reinterpret_cast<const uint8_t*>(dac.data());
  EXPECT_EQ(shown[3], 3);
  EXPECT_EQ(shown[4], 3);
  EXPECT_EQ(shown[2], 63);
}

TEST(DemoFades, FadeInThenFadeOutShowsThePaletteTwiceInARow) {
  const Table palette = TestPalette();
  DemoProbe probe;
  probe.Run([&] {
    demo::SetGraphicsMode();
    probe.recorder().outs.clear();
    demo::FadeIn(palette.data(), 64);
    demo::FadeOut(palette.data(), 64);
    std::vector<Table> tables = DacTablesWritten(probe.recorder());
    // Each fade writes 64 + 1 tables, so 64 ends the first and 65 begins the second. One step
    // away, 255 gives 255 * 63 / 64 = 251, and >> 2 makes that 62, not 63.
    ASSERT_EQ(tables.size(), 130u);
    EXPECT_EQ(tables[64], Shifted(palette));
    EXPECT_EQ(tables[65], Shifted(palette));
    EXPECT_NE(tables[63], Shifted(palette));
    EXPECT_NE(tables[66], Shifted(palette));
  });
}

TEST(DemoFades, FadeOutScreenFirstWritesBackWhatSetPaletteLoaded) {
  const Table palette = TestPalette();
  DemoProbe probe;
  probe.Run([&] {
    demo::SetGraphicsMode();
    demo::SetPalette(palette.data());
    probe.recorder().outs.clear();
    demo::FadeOutScreen(50);
    std::vector<Table> tables = DacTablesWritten(probe.recorder());
    ASSERT_EQ(tables.size(), 51u);
    EXPECT_EQ(tables.front(), Shifted(palette));
    EXPECT_EQ(tables.back(), Filled(0));
  });
}

TEST(DemoFades, EachTableWaitsForTheStartOfARetrace) {
  const Table palette = TestPalette();
  DemoProbe probe;
  probe.Run([&] {
    demo::SetGraphicsMode();
    // Starting on a retrace makes the 65 tables take 65 whole refreshes. The tolerance of 0.01 s
    // is less than one refresh (about 0.0143 s), so a single wait too many or too few fails.
    demo::WaitRetrace();
    tovek::Nanos start = probe.machine().Now();
    demo::FadeIn(palette.data(), 64);
    double seconds = double(probe.machine().Now() - start) / 1e9;
    // 65 refreshes at 70.086 Hz.
    EXPECT_NEAR(seconds, 65 / 70.086, 0.01);
  });
}

}  // namespace
}  // namespace demo_test
