/*
 * Checks how a shade file is laid out in the 32768-entry table and which loads end the program.
 * Files with predictable bytes are written to the probe's folder before the run, then loaded
 * through LoadShadeTable and read back through the global ShadeTable. Each load must be paired
 * with FreeShadeTable before the next one.
 */
#include <string>

#include "demo/texobj/shade_table.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

// Byte k of a test file: distinct enough to tell neighbours apart.
char FileByte(int k) {
  // Values run from 0 to 250, so a file byte can't be mistaken for the 255 of the unfilled part.
  return char((k * 7 + k / 256) % 251);
}

std::string ShadeFile(int bytes) {
  std::string file;
  for (int k = 0; k < bytes; ++k) file += FileByte(k);
  return file;
}

// The test file of `bytes` bytes: "s<bytes>.dat".
std::string ShadeFileName(int bytes) {
  std::string name = "s";
  name += std::to_string(bytes);
  name += ".dat";
  return name;
}

TEST(DemoShadeTable, FileBytesLandFourPositionsOnAndShortFilesReadAs255) {
  struct Case {
    int fileBytes;
    int position;
    uint8_t entry;
  };
  // From position 4 on, position p holds byte p - 4, and positions 0 to 3 repeat byte 0. A file of
  // 32764 bytes therefore just fills the table; one of 32760 ends at position 32763.
  const Case cases[] = {
      {32768, 0, uint8_t(FileByte(0))},
      {32768, 3, uint8_t(FileByte(0))},
      {32768, 4, uint8_t(FileByte(0))},
      {32768, 5, uint8_t(FileByte(1))},
      {32768, 300, uint8_t(FileByte(296))},
      {32768, 32767, uint8_t(FileByte(32763))},
      {32764, 32767, uint8_t(FileByte(32763))},
      {32760, 32763, uint8_t(FileByte(32759))},
      {32760, 32764, 255},
      {32760, 32767, 255},
      {100, 104, 255},
  };
  DemoProbe probe;
  for (int size : {32768, 32764, 32760, 100})
    probe.folder().Write(ShadeFileName(size), ShadeFile(size));
  probe.Run([&] {
    uint32_t freeBefore = dos::FarMaxAvail();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes, position " + std::to_string(c.position));
      demo::LoadShadeTable(ShadeFileName(c.fileBytes).c_str());
      ASSERT_NE(demo::ShadeTable, nullptr);
      EXPECT_EQ(demo::ShadeTable[c.position], c.entry);
      demo::FreeShadeTable();
      EXPECT_EQ(demo::ShadeTable, nullptr);
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
    }
  });
}

TEST(DemoShadeTable, AMissingFileAndASecondLoadAreInternalErrors) {
  for (bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "loaded twice" : "missing");
    DemoProbe probe;
    probe.folder().Write("t22.dat", ShadeFile(32768));
    int code = probe.RunUntilExit([&] {
      // In the missing case this call already ends the program; in the other it succeeds and the
      // next call is the one that fails.
      demo::LoadShadeTable(twice ? "t22.dat" : "nothere.dat");
      demo::LoadShadeTable("t22.dat");
    });
    EXPECT_EQ(code, 255);
    EXPECT_NE(probe.console.find("Error interno\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace demo_test
