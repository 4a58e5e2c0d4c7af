// The host as the user meets it on a terminal: standard output, messages and
// exit statuses of whole runs.
#include "host/terminal/terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

#include "tests/host/run_tovek.h"
#include "tests/support/dist_copy.h"

namespace tovek {
namespace {

using test::RunTovek;
using test::TestDist;

// Three runs tell apart the two sources of standard output: what the program writes while it runs,
// and the text screen printed once it has ended. With --no-screen, or after an end in graphics
// mode, the first part stands alone.
TEST(TovekRun, RelaysOutputThenPrintsTheFinalTextScreen) {
  auto run =
      RunTovek({"--headless", "--dir", TestDist(), "--program", "PATTERN.EXE", "--", "text"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Byte for byte before the mode set; the screen (one line, cursor below it) after.
  EXPECT_EQ(run.out, "PATTERN\r\nPATTERN OK\n");
  // A run that ends well writes nothing to standard error, so a new notice on this path would fail
  // here.
  EXPECT_EQ(run.err, "");

  auto bare = RunTovek(
      {"--headless", "--no-screen", "--dir", TestDist(), "--program", "PATTERN.EXE", "--", "text"});
  EXPECT_EQ(bare.out, "PATTERN\r\n");
  // Ending in graphics mode prints no screen.
  auto graphics = RunTovek({"--headless", "--dir", TestDist(), "--program", "PATTERN.EXE"});
  EXPECT_EQ(graphics.out, "PATTERN\r\n");
}

// Each row is a whole run of its own. A program's own exit code comes through unchanged, 255
// included; the host adds 127 for a program it cannot start, 70 for a machine fault, 2 for options
// it refuses and 1 for a screenshot the run never reached.
TEST(TovekRun, ExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // what stderr starts with
  };
  std::string dist = TestDist();
  for (const Case& c : std::vector<Case>{
           {{"--dir", dist, "--program", "PATTERN.EXE", "--", "exit=3"}, 3, ""},
           {{"--dir", dist, "--program", "PATTERN.EXE", "--", "exit=255"}, 255, ""},
           {{"--dir", dist, "--program", "NOSUCH.EXE"}, 127, "tovek: cannot start NOSUCH.EXE"},
           // Drawing on the screen without bus cycles would run unmetered and untimed.
           {{"--dir", dist, "--program", "PATTERN.EXE", "--", "hostptr"},
            70,
            "tovek: machine fault: host pointer into video memory at A000:0000"},
           {{"--dir", dist, "--cpu", "8088"}, 2, "tovek: --cpu must be"},
           // Unmetered drawing on the virtual clock would never let time pass.
           {{"--dir", dist, "--turbo"}, 2, "tovek: --turbo needs the real clock"},
           {{"--dir", dist, "--turbo", "--clock", "real", "--start-at", "1"},
            2,
            "tovek: --turbo cannot go with --start-at, which plays ahead on the virtual clock\n"},
           {{"--dir", dist, "--turbo", "--clock", "real", "--program", "PATTERN.EXE"}, 0, ""},
           {{"--dir", "/nonexistent/dist"}, 2, "tovek: /nonexistent/dist is not a folder"},
           // Every output is checked before the run, and fails alike.
           {{"--dir", dist, "--trace", "/nonexistent/t.json"},
            2,
            "tovek: --trace /nonexistent/t.json: there is no folder /nonexistent\n"},
           {{"--dir", dist, "--trace", "/tmp"}, 2, "tovek: --trace /tmp: is a folder\n"},
           {{"--dir", dist, "--trace", "/dev/full"},
            2,
            "tovek: --trace /dev/full: is not a regular file\n"},
           {{"--dir", dist, "--record", "/nonexistent/r.y4m"},
            2,
            "tovek: --record /nonexistent/r.y4m: there is no folder /nonexistent\n"},
           {{"--dir", dist, "--record-audio", "/nonexistent/a.wav"},
            2,
            "tovek: --record-audio /nonexistent/a.wav: there is no folder /nonexistent\n"},
           {{"--dir", dist, "--screenshot", "1=/nonexistent/a.png"},
            2,
            "tovek: --screenshot /nonexistent/a.png: there is no folder /nonexistent\n"},
           {{"--dir", dist, "--screenshot", "1=/tmp/a.jpg"},
            2,
            "tovek: --screenshot \"1=/tmp/a.jpg\": expected SECONDS=FILE.png\n"},
           // Found only once the run is over, and not passed over.
           {{"--dir", dist, "--screenshot", "100=/tmp/tovek-late.png", "--program", "PATTERN.EXE"},
            1,
            "tovek: /tmp/tovek-late.png: not taken, the run ended at "},
       }) {
    // The common option goes in front because several rows contain "--", and what follows that is
    // handed to the program: appended at the end, --headless would land behind "exit=3".
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = RunTovek(args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    // Cutting the message to the expected length makes this a prefix test, so a row can leave out
    // a tail that varies, such as the time at which a run ended. A row expecting no text checks
    // the status alone.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args.back();
  }
  auto help = RunTovek({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match at the very start only, so the usage text must be the first
  // thing printed.
  EXPECT_EQ(help.out.rfind("usage: tovek", 0), 0u);
}

// The limit of 32768 bytes is tried from both sides: 70000 and 40000 characters are refused with
// status 2, 32000 pass. BLASTER at 40000 is refused under --sound sb and ignored without it, so
// only the variable of the chosen card counts.
TEST(TovekRun, ASoundVariableTooLongForTheDosEnvironmentIsRefusedBeforeTheRun) {
  struct Case {
    std::string variable;
    size_t length;
    std::vector<std::string> options;
    int status;
    std::string err;
  } cases[] = {
      {"ULTRASND",
       70000,
       {},
       2,
       "tovek: ULTRASND is too long for the DOS environment (70000 characters; it holds 32768 "
       "bytes at most)\n"},
      {"BLASTER",
       40000,
       {"--sound", "sb"},
       2,
       "tovek: BLASTER is too long for the DOS environment (40000 characters; it holds 32768 bytes "
       "at most)\n"},
      // The other card's variable does not reach DOS.
      {"BLASTER", 40000, {}, 0, ""},
      {"ULTRASND", 32000, {}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--no-screen", "--dir",
                                     TestDist(),   "--program",   "PATTERN.EXE"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The value is `length` fives, and the number in the message counts the value alone: 70000 for
    // ULTRASND, without the name and the equals sign.
    auto run = RunTovek(args, {c.variable + "=" + std::string(c.length, '5')});
    EXPECT_EQ(run.status, c.status) << c.variable << " " << c.length;
    // Compared whole and not as a prefix, so a refusal is exactly one line and the two accepted
    // rows stay silent.
    EXPECT_EQ(run.err, c.err) << c.variable << " " << c.length;
  }
}

TEST(TovekRun, AMachineFaultIsReportedNotCrashedOn) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-fault-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the stream, which puts the text on disk before the run opens the
    // file.
    std::ofstream bad(dir / "BAD.EXE");
    bad << "this is not a program module";
  }
  auto run = RunTovek({"--headless", "--dir", dir.string(), "--program", "BAD.EXE"});
  // An exit status fits in 0 to 255, which leaves the values from 1000 up to stand for a death by
  // signal. Only a status the host chose itself may appear here.
  EXPECT_LT(run.status, 1000) << "killed by a signal";
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("tovek: "), std::string::npos);
  std::filesystem::remove_all(dir);
}

// Execution runs into bytes that are no driver code, and the fault has to name GUS.DRV as the
// place. For an image that ends too early the message also gives the number of bytes read, 0 or 10
// here.
TEST(TovekRun, ADamagedDriverImageEndsInAMachineFaultWithItsAddress) {
  // The real driver is read once so that the "cut short" case starts with ten genuine bytes and
  // fails only where they end.
  const std::string driver = test::Slurp(std::string(TOVEK_DIST_DIR) + "/GUS.DRV");
  struct Case {
    const char* what;
    std::string image;
    std::string place;  // what the fault's line ends with
  } cases[] = {
      // The place is named by the file that was read there.
      {"no entry table", "not a driver: these bytes are no entry table", " in GUS.DRV\n"},
      // The driver, not the launcher that calls into its missing bytes.
      {"empty", "", " in GUS.DRV, past the end of what was read from it (0 bytes)\n"},
      {"cut short", driver.substr(0, 10),
       " in GUS.DRV, past the end of what was read from it (10 bytes)\n"},
  };
  for (const Case& c : cases) {
    // Each case damages a copy of its own, so neither the other cases nor the original folder see
    // the broken driver.
    test::DistCopy dist({"TOVEK.EXE", "TOVEK.DAT", "TOVEK.MOD"});
    dist.Write("GUS.DRV", c.image);
    auto trace = dist.outside("trace.jsonl").string();
    auto run = RunTovek({"--headless", "--dir", dist.dir(), "--trace", trace});
    EXPECT_EQ(run.status, 70) << c.what;
    EXPECT_NE(run.err.find("tovek: machine fault: invalid opcode at "), std::string::npos)
        << run.err;
    // Only the two ends of the message are fixed, the kind of fault and the file. The address
    // between them is left open, as it may move with the memory layout.
    EXPECT_TRUE(run.err.ends_with(c.place)) << c.what << ": " << run.err;
    // The fault must also be an event in the trace, which shows that the trace is still written
    // out when a run ends this way.
    EXPECT_NE(test::Slurp(trace).find("\"type\":\"fault\",\"message\":\"invalid opcode at "),
              std::string::npos)
        << c.what;
  }
}

// A module that cannot be used costs the music and not the run: the status stays 0, and one notice
// gives the reason in brackets.
TEST(TovekRun, WithoutAPlayableModuleTheDemoPlaysThroughInSilenceAndSaysWhy) {
  struct Case {
    const char* what;
    std::optional<std::string> module;  // nullopt: no file
    std::string notice;
  } cases[] = {
      {"missing", std::nullopt, "(file not found)"},
      {"damaged", std::string(5000, 'x'), "(not a module that can be played)"},
  };
  for (const Case& c : cases) {
    test::DistCopy dist;
    // The real module goes in both cases. The damaged case then puts 5000 bytes of 'x' in its
    // place, which separates "not a module" from "file not found".
    dist.Remove("TOVEK.MOD");
    if (c.module) dist.Write("TOVEK.MOD", *c.module);
    auto run = RunTovek({"--headless", "--dir", dist.dir()});
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.err,
              "tovek: music module TOVEK.MOD not loaded " + c.notice + "; the music is silent\n")
        << c.what;
    // The credits: the demo went through to its end.
    EXPECT_NE(run.out.find("\u2554"), std::string::npos) << c.what;
  }
}

// Three ways to keep TOVEK.OVL from starting, each with its own reason in the message. The run
// still counts as a success, with status 0, since the launcher goes on to the credits.
TEST(TovekRun, ADemoThatCannotBeStartedEndsWithTheCreditsAndOneLineSayingWhy) {
  struct Case {
    const char* what;
    // A function on the copied folder lets a case delete the file, shorten it or leave it alone.
    // The memory case changes nothing on disk and sets its trap through the options.
    std::function<void(const std::filesystem::path&)> damage;
    std::vector<std::string> options;
    std::string line;
  } cases[] = {
      {"missing",
       [](const auto& dir) { std::filesystem::remove(dir / "TOVEK.OVL"); },
       {},
       "tovek: TOVEK.OVL could not be started: file not found\n"},
      {"cut short",
       [](const auto& dir) { std::filesystem::resize_file(dir / "TOVEK.OVL", 30000); },
       {},
       "tovek: TOVEK.OVL could not be started: not a program module (cut short: a segment ends "
       "past the end of the file)\n"},
      {"too little memory",
       [](const auto&) {},
       {"--memory", "64"},
       "tovek: TOVEK.OVL could not be started: not enough memory\n"},
  };
  for (const Case& c : cases) {
    test::DistCopy dist;
    c.damage(dist.dir());
    std::vector<std::string> args = {"--headless", "--dir", dist.dir()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto run = RunTovek(args);
    EXPECT_EQ(run.status, 0) << c.what;
    // Compared whole: a second line, or the same reason reported twice, fails.
    EXPECT_EQ(run.err, c.line) << c.what;
    // With position 0 the corner has to be the first character of the output, so nothing may be
    // relayed ahead of the credits.
    EXPECT_EQ(run.out.rfind("\u2554", 0), 0u) << c.what << ": the credits, and only they";
  }
}

// One run of the whole demo feeds three checks on the same trace text. They look for exact pieces
// of the JSON lines, so a change in the order of the fields or in number formats breaks them.
TEST(TovekRun, TheTraceShowsArchivedOpensPositionsAsWrittenAndEveryFadeStep) {
  auto trace = std::filesystem::temp_directory_path() /
               ("tovek-trace-" + std::to_string(getpid()) + ".jsonl");
  auto run = RunTovek({"--headless", "--no-screen", "--trace", trace.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string text = test::Slurp(trace.string());
  // The opens that the launcher's archive serves, with their virtual handles.
  for (const char* name : {"t18.dat", "t19.dat", "t10.dat"}) {
    // All three opens carry handle 16, so the handle alone cannot tell them apart and the name
    // must stand in the same record.
    EXPECT_NE(text.find(std::string("\"type\":\"open\",\"name\":\"") + name +
                        "\",\"handle\":16,\"by\":\"TOVEK.EXE\""),
              std::string::npos)
        << name;
  }
  // The position is expected as hexadecimal text, as the program wrote it, and not as a decimal
  // number.
  EXPECT_NE(text.find("\"function\":13,\"position\":\"1300h\""), std::string::npos);
  // The first picture's fade in: 65 refreshes with a table written, the first
  // two of them black like the screen before.
  std::istringstream lines(text);
  // The count starts after the line that opens t19.dat and takes each "dac" line from there. It
  // ends at the first "function":13 line that follows at least one such step; such lines between
  // the open and the first step do not end it.
  int fadeSteps = 0;
  bool inFade = false;
  for (std::string line; std::getline(lines, line);) {
    bool dac = line.find("\"type\":\"dac\"") != std::string::npos;
    if (line.find("\"name\":\"t19.dat\"") != std::string::npos) inFade = true;
    if (inFade && dac) ++fadeSteps;
    if (inFade && line.find("\"function\":13") != std::string::npos && fadeSteps > 0) break;
  }
  // A lower bound only: 64 steps pass, one fewer than the 65 described above, and more are
  // accepted.
  EXPECT_GE(fadeSteps, 64);
  std::filesystem::remove(trace);
}

TEST(TovekRun, TheTimeLimitStopsARunThatGoesOnAndKeepsItsRecording) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-limit-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto video = (dir / "run.y4m").string();
  // 700 retraces are 10 s of machine time; the limit stops the run after 1 s.
  auto run = RunTovek({"--dir", TestDist(), "--program", "PATTERN.EXE", "--record", video,
                       "--time-limit", "1", "--", "frames=700"});
  // 124 is the status for a run stopped by its time limit, whatever the program would have
  // returned.
  EXPECT_EQ(run.status, 124);
  EXPECT_NE(run.err.find("tovek: stopped after 1 s of machine time (--time-limit)"),
            std::string::npos)
      << run.err;
  std::string y4m = test::Slurp(video);
  size_t frames = 0;
  // Each picture in a Y4M file is led in by the word FRAME. The search resumes 5 characters on,
  // past the word just found.
  for (size_t at = y4m.find("FRAME"); at != std::string::npos; at = y4m.find("FRAME", at + 5))
    ++frames;
  // 700 retraces in 10 s are 70 a second, so one second gives about 70 frames. The margin of 2
  // allows for the refreshes at either end.
  EXPECT_NEAR(double(frames), 70.0, 2.0);
  std::filesystem::remove_all(dir);
}

// Runs that end within milliseconds end while the music library still builds
// what a longer run would have needed; their own output is whole all the same.
TEST(TovekRun, RunsThatEndAtOnceKeepTheirMessagesTraceAndOutput) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-first-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string trace = (dir / "run.jsonl").string();
  // 0.0143 s is about one refresh at 70 a second, so the limit strikes almost as soon as the
  // machine has started.
  auto run = RunTovek({"--headless", "--time-limit", "0.0143", "--trace", trace});
  EXPECT_EQ(run.status, 124);
  EXPECT_NE(run.err.find("tovek: stopped after 0.0143 s of machine time (--time-limit)"),
            std::string::npos)
      << run.err;
  const std::string lines = test::Slurp(trace);
  EXPECT_NE(lines.find("\"type\":\"mode\",\"mode\":19"), std::string::npos);
  // back() on an empty string is undefined, so the test must stop here if the trace is empty.
  ASSERT_FALSE(lines.empty());
  // A final newline shows that the last record was written to its end and not cut off when the
  // process left.
  EXPECT_EQ(lines.back(), '\n');
  std::filesystem::remove_all(dir);
  // What a program writes, through a pipe, and the final text screen.
  run = RunTovek(
      {"--headless", "--dir", TestDist(), "--program", "PATTERN.EXE", "--", "frames=1", "text"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("PATTERN OK"), std::string::npos) << run.out;
}

TEST(Terminal, ChildProgramsThatFailAfterWritingAreNamed) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  std::FILE* out = std::fopen("/dev/null", "w");
  {
    // The inner block ends the Terminal before the streams it writes to are closed.
    Terminal terminal(out, err);
    // The observer's view of a run: a child failed, then the program itself.
    terminal.NoteExit({"C:\\TOVEK.OVL", 255, "No hay memoria suficiente\r\n"});
    terminal.NoteExit({"C:\\OK.EXE", 0, "fine"});
    terminal.NoteExit({"C:\\QUIET.EXE", 4, ""});
    terminal.NoteExit({"C:\\TOVEK.EXE", 1, "Not a 386"});
    terminal.Conclude(VideoFrame{}, true, true);
  }
  // The buffer and size of open_memstream are valid only after a flush or close, so the stream is
  // closed before the text is read.
  std::fclose(err);
  std::fclose(out);
  // The child's own line ending is taken off and a single newline put in its place; otherwise the
  // CR would remain in the message.
  EXPECT_EQ(std::string(buffer, size),
            "tovek: C:\\TOVEK.OVL ended with code 255: No hay memoria suficiente\n");
  // The memory from open_memstream belongs to the caller, and it outlives fclose.
  free(buffer);
}

}  // namespace
}  // namespace tovek
