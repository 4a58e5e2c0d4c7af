/*
 * Checks what a program started by TOVEK.EXE sees, and what the launcher leaves behind when that
 * program ends. In the first group REDIRCHK.EXE plays a scenario named in the command tail, and
 * the lines it prints about opening, reading, seeking and closing archived files are compared. The
 * second group looks at the command tail, the driver calls, the interrupt vectors and the end
 * screen. State passes through LauncherRun: files and hooks are set up first, one run follows,
 * then the output, the recorded driver calls and the machine's memory are examined.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "launcher_test_support.h"
#include "machine/vga_text.h"

namespace tovek::launcher_test {
namespace {

// The width is a minimum: 10 with 8 digits gives 0000000A, and a wider value is not cut.
std::string Hex(uint32_t v, int digits = 4) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, unsigned(v));
  return text;
}

// REDIRCHK.EXE as TOVEK.OVL runs the scenarios in the tail; its lines come
// before the launcher's line feeds.
std::string RunChild(const std::string& tail, LauncherRun& run) {
  // The copy fails if TOVEK.OVL is already there, and the output keeps growing from run to run, so
  // a LauncherRun serves one RunChild.
  run.UseChild();
  EXPECT_EQ(run.Run(tail), 0);
  std::string out = run.output;
  // One copy of the line feeds comes off. Without them the output stays whole, and the caller's
  // comparison shows it.
  if (out.size() >= kLineFeeds.size() && out.ends_with(kLineFeeds))
    out.resize(out.size() - kLineFeeds.size());
  return out;
}

// As RunChild, with the machine's trace of the run in `trace`: DOS's own
// refusals show there as int21_error lines, the handler's never do.
std::string RunChildTraced(const std::string& tail, LauncherRun& run, std::string& trace) {
  // The test's name in the path keeps tests that run in parallel from sharing a trace.
  const std::string path = ::testing::TempDir() + "tovek-redirection-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           ".jsonl";
  // This replaces a beforeRun hook set by the caller. The trace has to be opened from the hook
  // because Run creates the machine itself and starts the program right after it.
  run.beforeRun = [&](Machine& m) { ASSERT_TRUE(m.trace().Open(path)); };
  std::string out = RunChild(tail, run);
  // The machine goes before the file is read, so nothing can still be writing to the trace.
  // Afterwards run.machine is null, and the caller can't look at its memory.
  run.machine.reset();
  std::ifstream file(path);
  trace.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return out;
}

// The trace holds the function in decimal, so 0x40 is looked for as 64. The comma at the end keeps
// function 6 from matching 64.
std::string DosRefused(int function) {
  return "\"type\":\"int21_error\",\"function\":" + std::to_string(function) + ",";
}

TEST(Redirection, NamesResolveAsDosResolvesThemInTheCurrentDirectory) {
  LauncherRun run;
  // The file is there for the sake of its folder, which the scenario makes current.
  run.Write("SUB/README.TXT", "x");
  EXPECT_EQ(RunChild("names", run),
            "open t13.dat 0010\r\n"
            "open T13.DAT 0010\r\n"
            "open C:\\T13.DAT 0010\r\n"
            "open c:\\sub\\..\\.\\t13.dat 0010\r\n"
            "cd SUB ok\r\n"
            // Entry names resolve in the current directory too: a bare name still
            // matches, a path to the old directory does not.
            "open t13.dat 0010\r\n"
            "open C:\\T13.DAT error 2\r\n"
            "open ..\\t13.dat error 2\r\n"
            "open X:T13.DAT error 3\r\n");
}

TEST(Redirection, AccessCodeIsIgnoredAndWritesReachDos) {
  LauncherRun run;
  std::string trace;
  EXPECT_EQ(RunChildTraced("access2", run, trace), "open 0010\r\nwrite error 6\r\n");
  // Error 6 alone could come from the handler too. The trace line for function 40h proves that the
  // write went on to DOS, which refused handle 0010.
  EXPECT_NE(trace.find(DosRefused(0x40)), std::string::npos) << trace;
}

// The slots are handles 0010 to 001E, 15 in all, and the sixteenth open gets error 4, DOS's code
// for too many open files. With 0012 closed it is the one free slot, so the next open must return
// it.
TEST(Redirection, FifteenSlotsThenTooManyAndAFreedSlotComesBack) {
  LauncherRun run;
  EXPECT_EQ(RunChild("sixteen", run),
            "open 0010 0011 0012 0013 0014 0015 0016 0017 0018 0019 001A 001B 001C 001D 001E "
            "error 4\r\n"
            "close 0012 3E00\r\n"
            "open 0012\r\n");
}

TEST(Redirection, ReadsStopAtTheStoredFileEndAndSeeksWorkOnTheSlotPosition) {
  LauncherRun run;
  auto [offset, size] = Entry(13);
  std::string expected;
  expected += "seek " + Hex(size - 30, 8) + "\r\n";
  // From size - 30 only 30 bytes are left, hence 001E, and the read after it starts at the end and
  // gets 0.
  expected += "read 001E sum " + Hex(ArchiveSum(offset + size - 30, 30), 6) + "\r\n";
  expected += "read 0000 sum 000000\r\n";
  expected += "seek " + Hex(size - 768, 8) + "\r\n";
  // Six digits are enough: 768 bytes add up to at most 768 * 255 = 2FD00h.
  expected += "read 0300 sum " + Hex(ArchiveSum(offset + size - 768, 768), 6) + "\r\n";
  // Below 0 wraps to a position far beyond the end: nothing to read.
  expected += "seek FFFFFD00\r\n";
  // FFFFFD00 is -768 as an unsigned 32-bit number.
  expected += "read 0000 sum 000000\r\n";
  expected += "seek 0000000A\r\n";
  // Origin 3 is DOS's to refuse; the slot's position stays.
  std::string trace;
  std::string out = RunChildTraced("readend=" + std::to_string(size), run, trace);
  EXPECT_NE(trace.find(DosRefused(0x42)), std::string::npos) << trace;
  // The output is split at this point because the code for origin 3 may be 1 or 6, while the part
  // before it must match exactly.
  size_t origin3 = out.find("seek error");
  ASSERT_NE(origin3, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, origin3), expected);
  std::string rest = out.substr(origin3);
  EXPECT_TRUE(rest.starts_with("seek error 1\r\n") || rest.starts_with("seek error 6\r\n")) << rest;
  // Four bytes from offset + 10 show that the slot still stands at 0000000A after the refused
  // seek.
  EXPECT_NE(rest.find("read 0004 sum " + Hex(ArchiveSum(offset + 10, 4), 6) + "\r\n"),
            std::string::npos)
      << rest;
  EXPECT_TRUE(rest.ends_with("info 0042 0042\r\n")) << rest;
}

// Both handles read through one open archive. The third read must go on at t13 + 4, although the
// second one has just moved the archive's own position into t18.
TEST(Redirection, EveryReadSeeksTheSharedArchiveFirst) {
  LauncherRun run;
  uint32_t t13 = Entry(13).first, t18 = Entry(18).first;
  EXPECT_EQ(RunChild("interleave", run), "interleave 0010 0011, 0004 sum " +
                                             Hex(ArchiveSum(t13, 4), 6) + ", 0004 sum " +
                                             Hex(ArchiveSum(t18, 4), 6) + ", 0004 sum " +
                                             Hex(ArchiveSum(t13 + 4, 4), 6) + "\r\n");
}

// 1F is one past the last slot, 001E, so it tests the upper bound, while the first handle tests a
// slot that was open and is now free.
TEST(Redirection, ClosedAndOutOfRangeHandlesAreInvalid) {
  LauncherRun run;
  std::string trace;
  EXPECT_EQ(RunChildTraced("closing", run, trace),
            "close 3E00\r\n"
            "close error 6\r\n"
            "read error 6\r\n"
            "seek error 6\r\n"
            "info error 6\r\n"
            "read 1F error 6\r\n"
            "close 1F error 6\r\n");
  // The handler refuses them itself: none of them reaches DOS.
  for (int function : {0x3E, 0x3F, 0x42, 0x44})
    EXPECT_EQ(trace.find(DosRefused(function)), std::string::npos) << function << trace;
}

// 0020 is DOS's archive attribute, and error 2 is file not found.
TEST(Redirection, AttributesOfArchivedAndMissingNames) {
  LauncherRun run;
  EXPECT_EQ(RunChild("attributes", run),
            "attributes t18.dat 0020 0020\r\n"
            "attributes nothere.dat error 2 FFFF\r\n");
}

TEST(RunPhase, TheTailReachesTheDemoUnchanged) {
  LauncherRun run;
  std::string tail = " tail  Mixed/Case x";
  // The tail has 19 characters, so the line starts with "tail 13". The 0D that ends it is not part
  // of that count.
  std::string expected = "tail " + Hex(uint32_t(tail.size()), 2);
  for (char c : tail) expected += " " + Hex(uint8_t(c), 2);
  expected += " 0D\r\n";
  EXPECT_EQ(RunChild(tail, run), expected);
}

TEST(RunPhase, GatewayKeepsTheCallersRegistersButTheDriversResults) {
  LauncherRun run;
  // Entry 13 returns results in ax to dx and wipes the other registers, with carry and zero clear
  // in the flags. The child's own si, di, bp, ds, es and both flags can come back only if the
  // gateway saves them around the call.
  run.onDriverCall = [](int n, Bus& bus) {
    if (n != 13) return;
    Registers& r = bus.regs();
    r.ax = 0x1234;
    r.bx = 0x5678;
    r.cx = 0x9ABC;
    r.dx = 0xDEF0;
    r.si = r.di = r.bp = r.es = r.ds = 0;
    r.flags = 0x0002;
  };
  EXPECT_EQ(RunChild("gateway", run),
            "gateway ax 1234 bx 5678 cx 9ABC dx DEF0 si 5151 di D1D1 bp B0B0 ds 1D5D es 1E5E "
            "cf 1 zf 1\r\n");
  ASSERT_EQ(run.driverCalls.size(), 4u);
  // The launcher makes calls 1 and 2 before the demo and 5 after it; 13 is the child's.
  const std::vector<int> order = {1, 2, 13, 5};
  for (size_t i = 0; i < order.size(); ++i) {
    const auto& call = run.driverCalls[i];
    EXPECT_EQ(call.n, order[i]);
    // Entries are 4 bytes apart in an image loaded at 0100h, so entry 13 is at 0100h + 52 = 0134h.
    // The offset is expected in bp as well as in ip.
    EXPECT_EQ(call.regs.bp, 0x100 + 4 * order[i]);
    EXPECT_EQ(call.regs.ip, 0x100 + 4 * order[i]);
    // Every call sees the launcher's data segment, from the demo's process too.
    EXPECT_EQ(call.regs.ds, run.driverCalls[0].regs.ds);
  }
  // MusicInit gets the launcher's PSP, MusicLoadModule the module's name.
  EXPECT_EQ(run.driverCalls[0].regs.ax, uint16_t(run.driverCalls[0].regs.ds - 0x50));
  // The name is read after the program has ended, from the machine that RunChild leaves alive.
  const Registers& load = run.driverCalls[1].regs;
  EXPECT_STREQ(reinterpret_cast<const char*>(run.machine->memory().At(load.ds, load.dx)),
               "TOVEK.MOD");
}

TEST(RunPhase, AfterTheDemoTheDriverIsShutDownAndVectorsComeBack) {
  LauncherRun run;
  std::vector<FarPtr> before;
  const std::vector<uint8_t> vectors = {0x00, 0x21, 0x23, 0x24, 0x63, 0x70};
  // The vectors are noted once the machine exists but before the launcher has run, so they are the
  // values to come back to.
  run.beforeRun = [&](Machine& m) {
    for (uint8_t v : vectors) before.push_back(m.memory().Vector(v));
  };
  // The demo's process hooks INT 70h, as the playing driver does.
  EXPECT_EQ(RunChild("hook70", run), "");
  ASSERT_EQ(run.driverCalls.size(), 3u);
  EXPECT_EQ(run.driverCalls[2].n, 5);
  for (size_t i = 0; i < vectors.size(); ++i)
    EXPECT_EQ(run.machine->memory().Vector(vectors[i]), before[i]) << int(vectors[i]);
}

TEST(RunPhase, TheDemoStartsWithTheHandlersFoundBeforeTheLauncher) {
  LauncherRun run;
  std::string expected = "vectors";
  run.beforeRun = [&](Machine& m) {
    for (uint8_t v : {uint8_t(0x00), uint8_t(0x23), uint8_t(0x24)})
      expected += " " + Hex(m.memory().Vector(v).seg) + ":" + Hex(m.memory().Vector(v).off);
  };
  // The run needs its own statement: its hook completes the expected text, and the order in which
  // a macro's arguments are evaluated is not fixed.
  std::string out = RunChild("startvectors", run);
  EXPECT_EQ(out, expected + "\r\n");
}

TEST(RunPhase, ABreakWhileTheDriverStartsShutsItDownAndPutsTheVectorsBack) {
  struct Case {
    int breakIn;  // the driver call during which Ctrl-C comes
    std::vector<int> calls;
  } cases[] = {
      {1, {1, 5}},     // MusicInit
      {2, {1, 2, 5}},  // MusicLoadModule
  };
  for (const Case& c : cases) {
    LauncherRun run;
    std::vector<FarPtr> before;
    const std::vector<uint8_t> vectors = {0x21, 0x23, 0x63, 0x70};
    run.beforeRun = [&](Machine& m) {
      for (uint8_t v : vectors) before.push_back(m.memory().Vector(v));
    };
    // Ctrl-C reaches the launcher's own break handler while the driver works.
    run.onDriverCall = [&c](int n, Bus& bus) {
      // A break in call 1 must skip call 2, the module load, but still lead to the shutdown in
      // call 5.
      if (n == c.breakIn) bus.Interrupt(0x23);
    };
    EXPECT_EQ(run.Run(), 255) << c.breakIn;
    EXPECT_EQ(run.output, "") << c.breakIn;
    std::vector<int> calls;
    for (const auto& call : run.driverCalls) calls.push_back(call.n);
    EXPECT_EQ(calls, c.calls) << c.breakIn;
    for (size_t i = 0; i < vectors.size(); ++i)
      EXPECT_EQ(run.machine->memory().Vector(vectors[i]), before[i])
          << c.breakIn << ": " << int(vectors[i]);
  }
}

TEST(RunPhase, WithoutTheDemoTheEndScreenComesWithoutAMessage) {
  LauncherRun run;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.output, kLineFeeds);
  ASSERT_EQ(run.driverCalls.size(), 3u);
  EXPECT_EQ(run.driverCalls[2].n, 5);
  // Rows 0-23 of the screen, the last row blank.
  const uint8_t* text = run.machine->memory().At(0xB8000);
  // A text cell is a character byte followed by an attribute byte, so row 1 starts 160 bytes in.
  auto cell = [&](int row, int column) { return text + (row * 80 + column) * 2; };
  EXPECT_EQ(cell(0, 0)[0], 0xC9);  // the frame's corner
  std::string title;
  for (int c = 0; c < 80; ++c) title += char(cell(1, c)[0]);
  EXPECT_NE(title.find("T  O  V  E  K"), std::string::npos);
  for (int row = 15; row < 24; ++row)
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(cell(row, c)[0], ' ');
      // 0Bh is light cyan on black. Row 24 below is checked for its characters only.
      EXPECT_EQ(cell(row, c)[1], 0x0B);
    }
  for (int c = 0; c < 80; ++c) EXPECT_EQ(cell(24, c)[0], ' ');
  // The line feeds leave the cursor where DOS shows its prompt.
  TextCursor cursor = ReadCursor(run.machine->memory());
  // 18 line feeds that end on row 18 began on row 0, so the screen did not scroll and the end
  // screen stays in view.
  EXPECT_EQ(cursor.row, 18);
  EXPECT_EQ(cursor.column, 0);
}

}  // namespace
}  // namespace tovek::launcher_test
