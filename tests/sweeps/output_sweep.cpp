// The outputs under every way a run can be stopped and every way two of them
// can name one file: an earlier file of the name survives, nothing half-made
// stays behind, no encoder outlives the run, and runs recording to one name at
// the same time each make a whole file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "tests/host/run_tovek.h"

namespace tovek::sweep {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

// A scratch folder of its own for each case.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/tovek-outputs-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  const fs::path& dir() const { return dir_; }
  // Every file in it, hidden ones too, with its contents.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      if (!entry.is_directory())
        files[fs::relative(entry.path(), dir_).string()] = test::Slurp(entry.path().string());
    return files;
  }
  // The names alone (a FIFO among them is not read).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), dir_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path dir_;
};

// Processes whose command line names `text` (an encoder writing into the
// scratch folder).
std::vector<pid_t> ProcessesNaming(const std::string& text) {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = test::Slurp(entry.path().string() + "/cmdline");
    if (cmdline.find(text) != std::string::npos) pids.push_back(pid_t(std::stoi(name)));
  }
  return pids;
}

// The child of `parent` (the encoder of a recording), or 0.
// The child of `parent` that encodes: ffmpeg, or the run of tovek for a part
// of a recording (a probe of a program module, also a child, is neither).
pid_t EncoderOf(pid_t parent) {
  const std::string prefix = std::to_string(parent) + " ";
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string stat = test::Slurp(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // "pid (name) state ppid ...".
    if (stat.compare(close + 4, prefix.size(), prefix) != 0) continue;
    const std::string command = test::Slurp(entry.path().string() + "/cmdline");
    if (command.find("ffmpeg") != std::string::npos ||
        command.find("--segment") != std::string::npos)
      return pid_t(std::stoi(entry.path().filename().string()));
  }
  return 0;
}

pid_t Start(std::vector<std::string> args, const Scratch& scratch) {
  args.insert(args.begin(), {"--dir", test::TestDist(), "--program", "PATTERN.EXE"});
  return test::StartTovek(args, "/dev/null", scratch.dir().string() + ".err");
}

// Waits up to `seconds` for `pid`; its status (1000 + signal when killed by
// one), or -1 when it is still running (it is then killed).
int WaitBounded(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    usleep(5000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

struct OutputKind {
  const char* name;
  std::vector<std::string> args;   // with FILE for the scratch folder's path
  std::vector<std::string> files;  // what it writes
  bool encoder;
};

const OutputKind kKinds[] = {
    {"mp4", {"--record", "FILE/r.mp4"}, {"r.mp4"}, true},
    {"y4m", {"--record", "FILE/r.y4m"}, {"r.y4m", "r.wav"}, false},
    {"wav", {"--headless", "--record-audio", "FILE/a.wav"}, {"a.wav"}, false},
    {"trace", {"--headless", "--trace", "FILE/t.json"}, {"t.json"}, false},
    {"screenshot", {"--headless", "--screenshot", "9=FILE/s.png"}, {"s.png"}, false},
};

std::vector<std::string> InScratch(const std::vector<std::string>& args, const Scratch& scratch) {
  std::vector<std::string> out;
  for (std::string a : args) {
    if (size_t at = a.find("FILE"); at != std::string::npos)
      a.replace(at, 4, scratch.dir().string());
    out.push_back(a);
  }
  return out;
}

struct SignalCase {
  const OutputKind* kind;
  std::vector<int> signals;  // sent 20 ms apart
  double moment;             // host seconds after the start
  bool stallEncoder;         // the encoder is stopped (SIGSTOP) first
};

std::string SignalCaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  const SignalCase& c = info.param;
  std::string name = std::string(c.kind->name) + (c.stallEncoder ? "_Stalled" : "");
  for (int s : c.signals) name += std::string("_") + sigabbrev_np(s);
  return name + "_At" + std::to_string(int(c.moment * 1000)) + "ms";
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases;
  const std::vector<std::vector<int>> sequences = {
      {SIGHUP}, {SIGTERM}, {SIGINT, SIGINT}, {SIGINT, SIGTERM}, {SIGQUIT}, {SIGSEGV}, {SIGABRT}};
  for (const OutputKind& kind : kKinds) {
    for (double moment : {0.0, 0.15, 0.6}) {
      for (const auto& signals : sequences) cases.push_back({&kind, signals, moment, false});
      if (kind.encoder) {
        cases.push_back({&kind, {SIGINT}, moment, true});
        cases.push_back({&kind, {SIGINT, SIGINT}, moment, true});
      }
    }
  }
  return cases;
}

class SignalSweep : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalSweep, TheEarlierFilesSurviveAndNothingElseStays) {
  const SignalCase& c = GetParam();
  if (c.kind->encoder && access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed";
  // A crash signal leaves no core file behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  Scratch scratch;
  for (const std::string& name : c.kind->files) std::ofstream(scratch.At(name)) << "earlier";
  std::vector<std::string> args = InScratch(c.kind->args, scratch);
  // Ten seconds of the real clock: far longer than any case waits.
  args.insert(args.end(), {"--clock", "real", "--", "frames=700"});
  const pid_t pid = Start(args, scratch);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::duration<double>(c.moment));
  pid_t encoder = 0;
  if (c.stallEncoder) {
    // The encoder stops taking frames: the run fills its queue and waits.
    for (int i = 0; i < 200 && encoder == 0; ++i, usleep(5000)) encoder = EncoderOf(pid);
    ASSERT_NE(encoder, 0);
    kill(encoder, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  for (int s : c.signals) {
    kill(pid, s);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const int status = WaitBounded(pid, 10);
  ASSERT_NE(status, -1) << "still running 10 s after the signal";
  // Ended in order (128 + signal), by the second signal itself, or by the
  // first when it came before anything was written. A crash ends as the
  // handler before tovek's own has it end (a sanitizer's report, status 1).
  const int last = c.signals.back(), first = c.signals.front();
  if (first == SIGSEGV || first == SIGABRT) {
    EXPECT_TRUE(status == 1000 + first || status == 1) << "status " << status;
  } else {
    EXPECT_TRUE(status == 128 + first || status == 128 + last || status == 1000 + last ||
                status == 1000 + first)
        << "status " << status;
  }
  std::map<std::string, std::string> expected;
  for (const std::string& name : c.kind->files) expected[name] = "earlier";
  EXPECT_EQ(scratch.Names().size(), expected.size());
  EXPECT_EQ(scratch.Files(), expected);
  // No encoder outlives the run, stalled or not.
  std::vector<pid_t> left;
  for (int i = 0; i < 100; ++i, usleep(10000)) {
    left = ProcessesNaming(scratch.dir().string());
    if (left.empty()) break;
  }
  EXPECT_TRUE(left.empty()) << "an encoder is still running";
  for (pid_t p : left) kill(p, SIGKILL);
  fs::remove(scratch.dir().string() + ".err");
}

INSTANTIATE_TEST_SUITE_P(Outputs, SignalSweep, ::testing::ValuesIn(SignalCases()), SignalCaseName);

// The encoder stalls while the run waits for it to finish the file: a signal
// still ends the run at once and leaves nothing.
TEST(StalledEncoder, AtTheEndOfTheRunASignalStillEndsIt) {
  if (access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed";
  for (int signal : {SIGINT, SIGTERM}) {
    Scratch scratch;
    std::ofstream(scratch.At("r.mp4")) << "earlier";
    const pid_t pid = Start({"--record", scratch.At("r.mp4"), "--", "frames=3"}, scratch);
    pid_t encoder = 0;
    for (int i = 0; i < 400 && encoder == 0; ++i, usleep(1000)) encoder = EncoderOf(pid);
    ASSERT_NE(encoder, 0);
    kill(encoder, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, signal);
    EXPECT_EQ(WaitBounded(pid, 10), 128 + signal);
    EXPECT_EQ(scratch.Files(), (std::map<std::string, std::string>{{"r.mp4", "earlier"}}));
    std::vector<pid_t> left;
    for (int i = 0; i < 100; ++i, usleep(10000)) {
      left = ProcessesNaming(scratch.dir().string());
      if (left.empty()) break;
    }
    EXPECT_TRUE(left.empty()) << "the encoder is still there";
    for (pid_t p : left) kill(p, SIGKILL);
    fs::remove(scratch.dir().string() + ".err");
  }
}

// A FIFO whose reader stops reading holds the writer in the middle of a
// write: one signal still ends the run, and the sound's part file goes.
TEST(StalledFifo, ASignalEndsTheRunThatWritesIntoIt) {
  Scratch scratch;
  const std::string fifo = scratch.At("r.y4m");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = Start({"--record", fifo, "--", "frames=700"}, scratch);
  // The reader takes the header and a little more, then nothing.
  const int reader = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  char buffer[4096];
  ASSERT_GT(read(reader, buffer, sizeof buffer), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGINT);
  EXPECT_EQ(WaitBounded(pid, 10), 130);
  close(reader);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"r.y4m"});
  fs::remove(scratch.dir().string() + ".err");
}

// Two options naming one file, in every way a name can lead to a file.
struct SharedCase {
  std::string name;
  std::vector<std::string> first, second;  // FILE is the file's name
  std::string file;                        // the file both name
};

std::vector<SharedCase> SharedCases() {
  const std::vector<SharedCase> pairs = {
      {"TraceAndRecording", {"--record", "FILE"}, {"--trace", "FILE"}, "o.mp4"},
      {"TraceAndY4m", {"--record", "FILE"}, {"--trace", "FILE"}, "o.y4m"},
      {"TraceAndY4mSound", {"--record", "o.y4m"}, {"--trace", "FILE"}, "o.wav"},
      {"TraceAndAudio", {"--record-audio", "FILE"}, {"--trace", "FILE"}, "o.wav"},
      {"TraceAndScreenshot", {"--screenshot", "1=FILE"}, {"--trace", "FILE"}, "o.png"},
      {"AudioAndY4mSound", {"--record", "o.y4m"}, {"--record-audio", "FILE"}, "o.wav"},
      {"TwoScreenshots", {"--screenshot", "1=FILE"}, {"--screenshot", "2=FILE"}, "o.png"},
  };
  std::vector<SharedCase> cases;
  // How the second option names the file: as typed, through "./" and "..",
  // through a link, and by a second (hard) name.
  for (const char* form : {"Same", "Dotted", "Link", "HardLink"}) {
    for (SharedCase c : pairs) {
      c.name += form;
      cases.push_back(c);
    }
  }
  return cases;
}

class SharedPathSweep : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedPathSweep, IsRefusedBeforeTheRunAndTouchesNothing) {
  const SharedCase& c = GetParam();
  Scratch scratch;
  fs::create_directories(scratch.dir() / "sub");
  const std::string ext = fs::path(c.file).extension().string();
  std::string other = scratch.At(c.file);
  if (c.name.ends_with("Dotted")) {
    other = scratch.At("sub/../" + c.file);
  } else if (c.name.ends_with("HardLink")) {
    std::ofstream(scratch.At(c.file)) << "earlier";
    fs::create_hard_link(scratch.At(c.file), scratch.At("second" + ext));
    other = scratch.At("second" + ext);
  } else if (c.name.ends_with("Link")) {
    fs::create_symlink(c.file, scratch.dir() / ("link" + ext));
    other = scratch.At("link" + ext);
  }
  auto place = [&](std::vector<std::string> option, const std::string& path) {
    for (std::string& a : option) {
      if (size_t at = a.find("FILE"); at != std::string::npos) a.replace(at, 4, path);
      if (a == "o.y4m") a = scratch.At("o.y4m");
    }
    return option;
  };
  std::vector<std::string> args = {"--headless", "--dir", test::TestDist(), "--program",
                                   "PATTERN.EXE"};
  for (const auto& part : {place(c.first, scratch.At(c.file)), place(c.second, other)})
    args.insert(args.end(), part.begin(), part.end());
  const auto before = scratch.Files();
  auto run = test::RunTovek(args);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find(" name the same file\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(scratch.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SharedPathSweep, ::testing::ValuesIn(SharedCases()),
                         [](const auto& param) { return param.param.name; });

// Runs recording to one name at the same time: each grows a part file of its
// own, so each makes a whole file and the last one done is the file.
TEST(ConcurrentRecordings, EachEndsWithAWholeFileAndNoPartIsLeft) {
  for (const char* name : {"o.mp4", "o.y4m"}) {
    if (std::string(name).ends_with(".mp4") && access(kFfmpeg, X_OK) != 0) continue;
    Scratch scratch;
    const std::string path = scratch.At(name);
    std::vector<pid_t> runs;
    for (int i = 0; i < 3; ++i)
      runs.push_back(Start({"--record", path, "--", "frames=70"}, scratch));
    for (pid_t pid : runs) EXPECT_EQ(WaitBounded(pid, 60), 0) << name;
    const auto names = scratch.Names();
    const std::string sound = fs::path(name).replace_extension(".wav").string();
    std::vector<std::string> expected = {name};
    if (std::string(name).ends_with(".y4m")) expected = {sound, name};
    EXPECT_EQ(names, expected) << name;
    const std::string bytes = test::Slurp(path);
    if (std::string(name).ends_with(".y4m")) {
      // The header and 71 whole frames of 960 x 720 at 4:2:0.
      const size_t header = bytes.find('\n') + 1;
      EXPECT_EQ((bytes.size() - header) % (6 + 960 * 720 * 3 / 2), 0u);
      EXPECT_GT(bytes.size(), header);
    } else {
      // An MP4 with its index ("moov") written: a file that ffmpeg completed.
      EXPECT_NE(bytes.find("moov"), std::string::npos);
      EXPECT_NE(bytes.find("avc1"), std::string::npos);
      EXPECT_NE(bytes.find("mp4a"), std::string::npos);
    }
    fs::remove(scratch.dir().string() + ".err");
  }
}

}  // namespace
}  // namespace tovek::sweep
