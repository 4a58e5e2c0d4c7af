/*
 * Checks how DOS names become canonical ones and then host files. A name and a current directory
 * give an upper-case 8.3 path, tested by calling Canonicalize and through INT 21h function 60h.
 * The last test resolves path components against a real folder with symbolic links, which may be
 * followed only while they stay inside it.
 */
#include <filesystem>

#include "machine/dos_path.h"
#include "tests/machine/dos/dos_test_support.h"

namespace tovek::dos_test {
namespace {

struct NameCase {
  const char* name;
  DosDirectory current;
  const char* canonical;  // nullptr: fails
  uint16_t error;
};

TEST(DosNames, CanonicalForms) {
  // Going above the root fails with 3, path not found, as do drives X: and A:. Parts that are too
  // long are cut to 8 and 3 characters, not refused.
  const NameCase cases[] = {
      {"t13.dat", {}, "C:\\T13.DAT", 0},
      {"T13.DAT", {}, "C:\\T13.DAT", 0},
      {"C:\\DIR\\t13.dat", {}, "C:\\DIR\\T13.DAT", 0},
      {"c:/dir/./sub/../file.txt", {}, "C:\\DIR\\FILE.TXT", 0},
      {".\\x", {}, "C:\\X", 0},
      {"..\\x", {}, nullptr, 3},
      {"X:\\x", {}, nullptr, 3},
      {"a:t13.dat", {}, nullptr, 3},
      {"longfilename.text", {}, "C:\\LONGFILE.TEX", 0},
      {"t13.dat", {"DIR"}, "C:\\DIR\\T13.DAT", 0},
      {"..\\t13.dat", {"DIR"}, "C:\\T13.DAT", 0},
      {"\\t13.dat", {"DIR"}, "C:\\T13.DAT", 0},
      {"C:t13.dat", {"DIR"}, "C:\\DIR\\T13.DAT", 0},
      {"..\\..\\x", {"DIR"}, nullptr, 3},
      {"C:\\", {"DIR"}, "C:\\", 0},
  };
  for (const NameCase& c : cases) {
    CanonicalName result = Canonicalize(c.name, c.current);
    if (c.canonical) {
      EXPECT_EQ(result.error, 0) << c.name;
      EXPECT_EQ(result.text(), c.canonical) << c.name;
    } else {
      EXPECT_EQ(result.error, c.error) << c.name;
    }
  }
}

TEST(DosNames, TrueNameCallFillsTheBufferOrFailsWithCarry) {
  ScratchFolder folder;
  Machine machine(ConfigFor(folder));
  machine.dos().RegisterProgram(
      "TEST.EXE", Program([](Bus& bus) {
        // The scratch folder is empty, yet this succeeds: the call works on the name and needs no
        // such file.
        Result ok = Int21(bus, {.ax = 0x6000, .si = Put(bus, 0, "dir/t13.dat"), .di = 0x100});
        EXPECT_FALSE(ok.carry());
        EXPECT_EQ(GetAsciiz(bus, ok.regs.es, 0x100), "C:\\DIR\\T13.DAT");
        Result bad = Int21(bus, {.ax = 0x6000, .si = Put(bus, 0, "X:\\x"), .di = 0x100});
        EXPECT_TRUE(bad.carry());
        EXPECT_EQ(bad.regs.ax, 3);
      }),
      kSmallProgram);
  EXPECT_EQ(machine.RunProgram("TEST.EXE", ""), 0);
}

TEST(DosNames, HostFolderIsMatchedWithoutCaseAndNeverLeft) {
  ScratchFolder outside;
  outside.Write("secret.txt", "x");
  ScratchFolder folder;
  folder.Write("Sub/Data.Bin", "x");
  namespace fs = std::filesystem;
  fs::create_symlink(outside.path(), folder.path() + "/out");
  fs::create_symlink(outside.path() + "/secret.txt", folder.path() + "/leak.txt");
  fs::create_symlink(folder.path() + "/Sub/Data.Bin", folder.path() + "/alias.bin");
  // A missing last part is error 2, a missing or non-folder part before it 3. Links out of the
  // folder count as missing files; alias.bin, which stays inside, resolves.
  struct {
    DosDirectory components;
    uint16_t error;
  } cases[] = {
      {{"SUB", "DATA.BIN"}, 0}, {{"SUB"}, 0},
      {{"ALIAS.BIN"}, 0},       {{"SUB", "NONE.BIN"}, 2},
      {{"NONE", "X"}, 3},       {{"OUT", "SECRET.TXT"}, 2},
      {{"LEAK.TXT"}, 2},        {{"SUB", "DATA.BIN", "X"}, 3},
  };
  for (const auto& c : cases) {
    HostPath host = ResolveHostPath(folder.path(), c.components);
    EXPECT_EQ(host.error, c.error) << CanonicalName{0, c.components}.text();
    if (!c.error) {
      // canonical() resolves links in the temporary folder's own path, so the prefix looked for is
      // the folder's real place.
      EXPECT_EQ(host.path.rfind(fs::canonical(folder.path()).string(), 0), 0u);
    }
  }
}

}  // namespace
}  // namespace tovek::dos_test
