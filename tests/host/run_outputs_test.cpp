// Whole runs and their files: nothing replaced until complete, nothing
// half-written, nothing shared.
#include "host/files/run_outputs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "host/recorder/recorder.h"
#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

// Runs the built program with output options and checks its exit status, its messages and the
// files it leaves. The fixture gives a test an empty folder, and Files() takes a snapshot of it by
// name and contents, so a stray temporary file fails a comparison just as a changed file does.
// Tests usually plant small files first, run the program under some trouble (a file size limit, a
// signal, closed streams, clashing names), then compare the folder with what was planted. Loops
// whose cases plant files empty the folder between cases, so that one case cannot affect the next.
class RunOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the path, so TearDown has to remove it.
    dir_ = fs::temp_directory_path() / ("tovek-outputs-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) { return (dir_ / name).string(); }
  // Every name in the folder, hidden ones too, with its contents.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    // Folders are passed over and only the files inside them are listed. A link to a file that
    // does not exist is listed with empty contents, as Slurp returns nothing for what it cannot
    // open.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (!entry.is_directory())
        files[fs::relative(entry.path(), dir_).string()] = test::Slurp(entry.path().string());
    }
    return files;
  }
  // The temporary stream is closed at the end of the statement, so the contents are on disk before
  // a run starts.
  void Earlier(const std::string& name) { std::ofstream(At(name)) << "earlier"; }

  fs::path dir_;
};

// Puts the options that choose the program in front and the program's own arguments last, after
// "--". With an empty tail there is no "--" at all.
std::vector<std::string> Pattern(std::vector<std::string> args, const std::string& tail = "") {
  args.insert(args.begin(), {"--dir", test::TestDist(), "--program", "PATTERN.EXE"});
  if (!tail.empty()) args.insert(args.end(), {"--", tail});
  return args;
}

// The file size limit of the runs started while it lives: every write past
// it fails with "File too large", as on a full disk.
class FileSizeLimit {
 public:
  // The limit and the ignored signal both pass to the programs started from here. Without SIG_IGN,
  // the default action of SIGXFSZ would kill the writer before it could see the error. Only the
  // soft limit is lowered, since an unprivileged process could not raise a lowered hard limit
  // again in the destructor.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

// Cases that need ffmpeg are passed over where it cannot be executed, and the rest of their test
// still runs.
bool HaveFfmpeg() {
  return access(kFfmpegPath, X_OK) == 0;
}

TEST_F(RunOutputsTest, AFailedWriteEndsTheRunWithWhyAndTheEarlierFileSurvives) {
  struct Case {
    std::vector<std::string> output;
    std::vector<std::string> earlier;
    std::string err;  // what stderr holds
    bool needsFfmpeg = false;
  };
  // A .y4m recording has its sound in a .wav of the same name, so two earlier files are at stake
  // there. Signal 25 is SIGXFSZ on Linux: ffmpeg is expected to be ended by the limit, while the
  // program itself gets a failed write and reports it.
  const std::vector<Case> cases = {
      {{"--trace", At("t.json")},
       {"t.json"},
       "tovek: the trace " + At("t.json") + " could not be written: File too large\n"},
      {{"--record-audio", At("a.wav")},
       {"a.wav"},
       "tovek: " + At("a.wav") + ": cannot write the sound: File too large\n"},
      {{"--record", At("r.y4m")}, {"r.y4m", "r.wav"}, ": File too large\n"},
      {{"--screenshot", "0.02=" + At("s.png")},
       {"s.png"},
       "tovek: " + At("s.png") + ": cannot write the picture: File too large\n"},
      {{"--record", At("r.mp4"), "--jobs", "1"},
       {"r.mp4"},
       "tovek: ffmpeg ended with signal 25 (File size limit exceeded) before the video was "
       "encoded\n",
       true},
      // In parts, the whole sound is written first, beside the recording.
      {{"--record", At("r.mp4"), "--jobs", "2"},
       {"r.mp4"},
       "/sound.wav: cannot write the sound: File too large\n",
       true},
  };
  for (const Case& c : cases) {
    if (c.needsFfmpeg && !HaveFfmpeg()) continue;
    for (const std::string& name : c.earlier) Earlier(name);
    std::vector<std::string> args = c.output;
    args.insert(args.begin(), "--headless");
    test::TovekRun run;
    {
      // The limit holds for this whole process, so it lives only around the run and is gone before
      // the checks print anything. It also covers the files that capture the run's output and
      // error, so 400 bytes must be enough for the message looked for.
      FileSizeLimit limit(400);
      run = test::RunTovek(Pattern(args, "frames=70"));
    }
    EXPECT_EQ(run.status, 1) << c.output[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    std::map<std::string, std::string> expected;
    for (const std::string& name : c.earlier) expected[name] = "earlier";
    // Equality covers both halves of the promise: the earlier contents are intact, and no partial
    // file is left under another name.
    EXPECT_EQ(Files(), expected) << c.output[1];
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

TEST_F(RunOutputsTest, AnInterruptedRunOfAnyKindKeepsTheEarlierFilesAsTheyWere) {
  struct Output {
    std::vector<std::string> args;
    std::vector<std::string> names;
    bool needsFfmpeg;
  };
  const std::vector<Output> outputs = {
      {{"--record", At("r.mp4")}, {"r.mp4"}, true},
      {{"--record", At("r.y4m")}, {"r.y4m", "r.wav"}, false},
      {{"--headless", "--record-audio", At("a.wav")}, {"a.wav"}, false},
      {{"--headless", "--trace", At("t.json")}, {"t.json"}, false},
  };
  // RunTovek sends the signal once the run has written to its standard output. The expected status
  // shows that the program caught it and exited by itself: SIGTERM is 15, so 143 is right, while a
  // run killed outright would be reported as 1015.
  for (int signal : {SIGTERM, SIGHUP}) {
    for (const Output& output : outputs) {
      if (output.needsFfmpeg && !HaveFfmpeg()) continue;
      for (const std::string& name : output.names) Earlier(name);
      std::vector<std::string> args = output.args;
      // On the real clock the run takes real time, which leaves the signal a run to interrupt.
      args.insert(args.end(), {"--clock", "real"});
      auto run = test::RunTovek(Pattern(args, "frames=700"), {}, "", signal);
      EXPECT_EQ(run.status, 128 + signal) << output.args.back() << ": " << run.err;
      std::map<std::string, std::string> expected;
      for (const std::string& name : output.names) expected[name] = "earlier";
      EXPECT_EQ(Files(), expected) << output.args.back() << " " << strsignal(signal);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
    }
  }
}

TEST_F(RunOutputsTest, OutputsThatShareAFileOrMayNotBeWrittenThereAreRefusedBeforeTheRun) {
  fs::create_directories(dir_ / "dl");
  fs::create_directories(dir_ / "d.png");
  std::ofstream(At("h.json")) << "";
  // Two names for one file, which no comparison of paths can reveal.
  fs::create_hard_link(At("h.json"), At("h.wav"));
  // The link's target is relative to the link's own folder and does not exist yet, so the clash
  // with t.wav has to be found before either output is created.
  fs::create_symlink("t.wav", dir_ / "l.json");
  const std::string dist = test::TestDist();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Messages quote the paths as they were given, "dl/../rt.y4m" included. The order of the names
  // is not that of the command line: --trace comes first even where it was given second.
  const std::vector<Case> cases = {
      {{"--trace", At("t2.wav"), "--record-audio", At("t2.wav")},
       "--trace " + At("t2.wav") + " and --record-audio " + At("t2.wav") + " name the same file"},
      {{"--screenshot", "5=" + At("st.png"), "--trace", At("st.png")},
       "--trace " + At("st.png") + " and --screenshot " + At("st.png") + " name the same file"},
      {{"--record", At("rt.y4m"), "--trace", At("dl/../rt.y4m")},
       "--trace " + At("dl/../rt.y4m") + " and --record " + At("rt.y4m") + " name the same file"},
      {{"--record", At("dl/run.y4m"), "--record-audio", At("dl/run.wav")},
       "the sound of --record " + At("dl/run.y4m") + " (" + At("dl/run.wav") +
           ") and --record-audio " + At("dl/run.wav") + " name the same file"},
      {{"--screenshot", "1=" + At("a.png"), "--screenshot", "2=" + At("a.png")},
       "--screenshot " + At("a.png") + " and --screenshot " + At("a.png") + " name the same file"},
      // Through a link, and a second name of one file.
      {{"--trace", At("l.json"), "--record-audio", At("t.wav")},
       "--trace " + At("l.json") + " and --record-audio " + At("t.wav") + " name the same file"},
      {{"--trace", At("h.json"), "--record-audio", At("h.wav")},
       "--trace " + At("h.json") + " and --record-audio " + At("h.wav") + " name the same file"},
      // Drive C: holds the programs' own files.
      {{"--trace", dist + "/x.json"},
       "--trace " + dist + "/x.json: is inside the distribution folder (drive C:)"},
      {{"--record-audio", dist + "/../testdist/TOVEK.wav"},
       "--record-audio " + dist + "/../testdist/TOVEK.wav: is inside the distribution folder " +
           "(drive C:)"},
      {{"--screenshot", "1=" + At("d.png")}, "--screenshot " + At("d.png") + ": is a folder"},
      {{"--trace", At("dl") + "/"}, "--trace " + At("dl") + "/: names a folder, not a file"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, as nothing is cleaned up in between: a refused run must leave the
    // folder as it found it.
    const auto before = Files();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--headless");
    auto run = test::RunTovek(Pattern(args));
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the run did not start";
    EXPECT_EQ(Files(), before) << c.err;
  }
  // Files() sees only the test's own folder, so the distribution folder needs a check of its own.
  EXPECT_FALSE(fs::exists(dist + "/x.json"));
}

TEST_F(RunOutputsTest, AFifoIsWrittenAsItIs) {
  ASSERT_EQ(mkfifo(At("trace.fifo").c_str(), 0600), 0);
  std::string read;
  // Opening a fifo to read blocks until a writer opens it, hence the thread. The reader gets its
  // data only if the run writes into the fifo itself instead of putting a finished file in its
  // place.
  std::thread reader([&] { read = test::Slurp(At("trace.fifo")); });
  auto run = test::RunTovek(Pattern({"--headless", "--trace", At("trace.fifo")}));
  // The text may be looked at only after the join; until then the other thread may still be
  // writing it.
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read.rfind("{\"t\":", 0), 0u) << read;
  EXPECT_NE(read.find("\"type\":\"exit\""), std::string::npos);
}

// Runs a command line through the shell (for its redirections); its status.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // Exit codes end at 255, so 1000 and up is free for signals: signal 9 gives 1009, as in
  // RunTovek.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST_F(RunOutputsTest, ClosedStandardStreamsTakeNoOutputAndAFullOneIsAFailure) {
  const std::string tovek = std::string(TOVEK_BINARY_DIR) + "/tovek --headless --dir " +
                            test::TestDist() + " --program PATTERN.EXE";
  // A newly opened file takes the lowest free descriptor. With standard output closed, the trace
  // could become descriptor 1 and receive the program's text.
  struct Case {
    std::string redirections;
  } cases[] = {{">&-"}, {"2>&-"}, {">&- 2>&-"}, {"<&- >&- 2>&-"}};
  for (const Case& c : cases) {
    const std::string trace = At("t.json"), wav = At("a.wav");
    EXPECT_EQ(Shell(tovek + " --trace " + trace + " --record-audio " + wav + " -- text " +
                    c.redirections),
              0)
        << c.redirections;
    // The text went nowhere: not into the files that opened next.
    std::ifstream lines(trace);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_EQ(line.rfind("{\"t\":", 0), 0u) << c.redirections << ": " << line;
    // An empty trace would pass the loop above, so some lines are required.
    EXPECT_GT(count, 3);
    const std::string w = test::Slurp(wav);
    EXPECT_EQ(w.rfind("RIFF", 0), 0u) << c.redirections;
    EXPECT_EQ(w.find("PATTERN"), std::string::npos) << c.redirections;
  }
  const std::string err = At("err");
  // On Linux, writes to /dev/full fail with "No space left on device".
  EXPECT_EQ(Shell(tovek + " -- text >/dev/full 2>" + err), 1);
  EXPECT_EQ(test::Slurp(err), "tovek: cannot write to standard output: No space left on device\n");
}

TEST_F(RunOutputsTest, AStartJustBeforeTheEndSaysThatNoRefreshCameAfterIt) {
  // PATTERN.EXE ends a few milliseconds after its last refresh: a start in
  // between comes after the run's last picture but before its end.
  auto whole = test::RunTovek(Pattern({"--headless", "--trace", At("t.json")}));
  ASSERT_EQ(whole.status, 0);
  const std::string t = test::Slurp(At("t.json"));
  // Finds the exit event, then goes back to the start of its line. The 5 added below skips the
  // characters {"t": and stod stops at the comma after the number.
  const size_t exit = t.rfind("{\"t\":", t.find("\"type\":\"exit\""));
  const double end = std::stod(t.substr(exit + 5));
  char start[32];
  // Rounding to four decimals moves the start by at most 0.05 ms, so it stays about half a
  // millisecond before the end: 0.048123 gives 0.047623, written "0.0476".
  std::snprintf(start, sizeof start, "%.4f", end - 0.0005);
  auto run = test::RunTovek(Pattern({"--headless", "--start-at", start}));
  EXPECT_EQ(run.status, 1);
  // Only the first five characters are compared, cut and not rounded: "0.0476" is looked for as
  // "0.047".
  EXPECT_NE(run.err.find("after " + std::string(start).substr(0, 5)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("but before the next refresh of the screen (one every 14.3 ms): nothing "
                         "to show or record\n"),
            std::string::npos)
      << run.err;
}

TEST_F(RunOutputsTest, MessagesSayWhatHappened) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // what stderr holds
  };
  // The text expected from --stats stops after two decimals, so that further digits of the time
  // may vary.
  const std::vector<Case> cases = {
      // The demo program alone finds no archive; without the screen its last
      // words are said on their own.
      {{"--dir", TOVEK_DIST_DIR, "--program", "TOVEK.OVL", "--no-screen"},
       255,
       "tovek: C:\\TOVEK.OVL ended with code 255: Fichero no encontrado\n"},
      {Pattern({"--stats"}), 0, " refreshes in 0.04"},
      {Pattern({"--record-size", "640x480"}), 2, "tovek: --record-size needs --record FILE\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--headless");
    auto run = test::RunTovek(args);
    EXPECT_EQ(run.status, c.status) << c.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tovek
