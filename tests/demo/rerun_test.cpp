// The program modules stay loaded once EXEC has loaded them, so a second run in
// the same host process starts with whatever statics the first one left. Each
// program puts them back when it starts; a run in this process after every other
// kind of run must give the same trace, and show the same picture at every
// refresh, as a run in a fresh process.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/tovek_main.h"
#include "machine/faults.h"
#include "machine/frontend.h"
#include "machine/machine.h"
#include "tests/host/run_tovek.h"
#include "tests/support/dist_copy.h"

namespace tovek::test {
namespace {

struct RerunCase {
  const char* name;
  std::vector<std::string> options;
  // A data file whose picture header, inside the archive, is made to say 4 bits
  // per pixel: the demo ends with its message where it reads the picture.
  const char* damagedPicture = nullptr;
};

const RerunCase kCases[] = {
    {"whole run", {}},
    // The flying-objects scene's background: the demo ends inside the scene,
    // holding what the scene had taken.
    {"a damaged picture", {}, "t11.dat"},
    // Esc inside the opening, then again at once in the next scene.
    {"Esc early", {"--keys", "esc@3,esc@3.1"}},
    {"Esc late", {"--keys", "esc@60"}},
    {"Sound Blaster", {"--sound", "sb"}},
    {"no sound card", {"--sound", "none"}},
    {"too little memory for the demo", {"--memory", "256"}},
};

std::string TracePath(const std::string& tag) {
  return (std::filesystem::temp_directory_path() /
          ("tovek-rerun-" + std::to_string(getpid()) + "-" + tag + ".jsonl"))
      .string();
}

// Drive C: of a case: the distribution, or a copy of it damaged as the case
// says, made once for this process.
std::string DriveC(const RerunCase& c) {
  if (!c.damagedPicture) return TOVEK_DIST_DIR;
  static std::map<const RerunCase*, std::unique_ptr<DistCopy>> copies;
  std::unique_ptr<DistCopy>& copy = copies[&c];
  if (!copy) {
    copy = std::make_unique<DistCopy>();
    std::string archive = copy->Read("TOVEK.DAT");
    std::string picture =
        Slurp((std::filesystem::path(TOVEK_BINARY_DIR) / "data" / c.damagedPicture).string());
    size_t at = archive.find(picture);
    EXPECT_NE(at, std::string::npos) << c.damagedPicture;
    if (at != std::string::npos) archive[at + 3] = 4;
    copy->Write("TOVEK.DAT", archive);
  }
  return copy->dir();
}

std::vector<std::string> Arguments(const RerunCase& c, const std::string& trace) {
  std::vector<std::string> args = {"--headless", "--no-screen", "--dir",
                                   DriveC(c),    "--trace",     trace};
  args.insert(args.end(), c.options.begin(), c.options.end());
  return args;
}

int RunInThisProcess(std::vector<std::string> args) {
  args.insert(args.begin(), "tovek");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return TovekMain(int(args.size()), argv.data());
}

TEST(ProgramRerun, EveryKindOfRunInOneProcessTracesAsInAFreshOne) {
  std::vector<std::string> fresh;
  for (const RerunCase& c : kCases) {
    std::string path = TracePath("fresh");
    TovekRun run = RunTovek(Arguments(c, path));
    ASSERT_EQ(run.status, RunInThisProcess(Arguments(c, TracePath("first")))) << c.name;
    fresh.push_back(Slurp(path));
    std::filesystem::remove(path);
    ASSERT_FALSE(fresh.back().empty()) << c.name;
  }
  // Every case again, now that each has run once before it in this process; in
  // reverse, so that each follows another kind of run than the first time.
  for (size_t i = std::size(kCases); i-- > 0;) {
    std::string path = TracePath("again");
    RunInThisProcess(Arguments(kCases[i], path));
    EXPECT_TRUE(Slurp(path) == fresh[i]) << kCases[i].name << ": the trace differs";
    std::filesystem::remove(path);
  }
  std::filesystem::remove(TracePath("first"));
}

// Every refresh, hashed: the picture or the text screen with its cursor, and
// the DAC it was shown through.
class RefreshHashes final : public Frontend {
 public:
  void Refresh(const VideoFrame& frame) override {
    uint64_t hash = 14695981039346656037ull ^ uint64_t(frame.mode);
    auto mix = [&](const uint8_t* bytes, size_t size) {
      for (size_t i = 0; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
      }
    };
    if (frame.mode == VideoMode::kGraphics) {
      mix(frame.pixels.data(), frame.pixels.size());
    } else {
      mix(frame.text.data(), frame.text.size());
      hash = (hash ^ (uint64_t(frame.cursorRow) << 8 | frame.cursorColumn)) * 1099511628211ull;
    }
    mix(frame.dac.data(), frame.dac.size());
    hashes.push_back(hash);
  }
  std::vector<uint64_t> hashes;
};

// One case on a machine of this process: its exit status, then the hash of
// every refresh.
std::vector<uint64_t> PicturesInThisProcess(const RerunCase& c) {
  ParsedOptions parsed = ParseHostOptions(c.options);
  EXPECT_TRUE(parsed.error.empty()) << c.name;
  const HostOptions& o = parsed.options;
  // What the cases vary; the rest as the options leave it.
  MachineConfig config;
  config.driveC = DriveC(c);
  config.memoryKb = o.memoryKb;
  config.sound = o.sound;
  config.keys = o.keys;
  if (auto entry = SoundEnvironment(o.sound, nullptr)) config.environment.push_back(*entry);
  RefreshHashes refreshes;
  Machine machine(config, &refreshes);
  uint64_t status;
  try {
    status = uint64_t(machine.RunProgram(o.program, o.tail));
  } catch (const MachineFault&) {
    status = ~0ull;
  }
  refreshes.hashes.insert(refreshes.hashes.begin(), status);
  return refreshes.hashes;
}

constexpr char kFreshCase[] = "TOVEK_RERUN_FRESH_CASE";
constexpr char kFreshOutput[] = "TOVEK_RERUN_FRESH_OUTPUT";

// The same in a process of its own: this test program again, told by its
// environment to run the one case and write what it saw.
std::vector<uint64_t> PicturesInAFreshProcess(size_t index) {
  std::string output = TracePath("pictures-" + std::to_string(index));
  std::string filter =
      "--gtest_filter=" +
      std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
      testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(std::string(kFreshCase) + "=" + std::to_string(index));
  env.push_back(std::string(kFreshOutput) + "=" + output);
  std::vector<char*> cenv, cargs = {exe.data(), filter.data(), nullptr};
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, cargs.data(), cenv.data()) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(status, 0) << kCases[index].name << ": the fresh process failed";
  std::string bytes = Slurp(output);
  std::filesystem::remove(output);
  std::vector<uint64_t> hashes(bytes.size() / 8);
  std::memcpy(hashes.data(), bytes.data(), hashes.size() * 8);
  return hashes;
}

// The index of the first refresh that differs, or -1.
long FirstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return long(i);
  }
  return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

TEST(ProgramRerun, EveryKindOfRunInOneProcessShowsThePicturesOfAFreshOne) {
  if (const char* index = std::getenv(kFreshCase)) {
    std::vector<uint64_t> hashes = PicturesInThisProcess(kCases[std::atoi(index)]);
    std::ofstream(std::getenv(kFreshOutput), std::ios::binary)
        .write(reinterpret_cast<const char*>(hashes.data()), std::streamsize(hashes.size() * 8));
    return;
  }
  std::vector<std::vector<uint64_t>> fresh;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    fresh.push_back(PicturesInAFreshProcess(i));
    ASSERT_FALSE(fresh.back().empty()) << kCases[i].name << ": the fresh process wrote nothing";
  }
  // In this process: each case after the one before it, then all again in
  // reverse, so that each follows another kind of run than the first time.
  std::vector<size_t> order;
  for (size_t i = 0; i < std::size(kCases); ++i) order.push_back(i);
  for (size_t i = std::size(kCases); i-- > 0;) order.push_back(i);
  for (size_t i : order) {
    // Entry 0 is the exit status, entry k the k-th refresh.
    EXPECT_EQ(FirstDifference(PicturesInThisProcess(kCases[i]), fresh[i]), -1)
        << kCases[i].name << ": the first refresh (or the status, at 0) that differs";
  }
}

}  // namespace
}  // namespace tovek::test
