// The program modules stay loaded once EXEC has loaded them, so a second run in
// the same host process starts with whatever statics the first one left. Each
// program puts them back when it starts; a run in this process after every other
// kind of run must give the same trace as a run in a fresh process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tovek_main.h"
#include "tests/host/run_tovek.h"

namespace tovek::test {
namespace {

struct RerunCase {
  const char* name;
  std::vector<std::string> options;
};

const RerunCase kCases[] = {
    {"whole run", {}},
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

std::vector<std::string> Arguments(const RerunCase& c, const std::string& trace) {
  std::vector<std::string> args = {"--headless",   "--no-screen", "--dir",
                                   TOVEK_DIST_DIR, "--trace",     trace};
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

}  // namespace
}  // namespace tovek::test
