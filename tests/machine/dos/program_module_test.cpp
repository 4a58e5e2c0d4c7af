// Program modules as EXEC finds them: sealed by the build, refused when any
// byte is damaged, loaded first in a child process, and loaded once more for
// an EXEC of a module that is running already.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "machine/program_module_probe.h"
#include "machine/program_module_probe_ahead.h"
#include "machine/program_module_seal.h"
#include "tests/host/run_tovek.h"
#include "tests/machine/dos/dos_test_support.h"
#include "tests/machine/dos/module_regions.h"

namespace tovek::dos_test {
namespace {

using test::DynamicValueOffset;
using test::Flipped;
using test::ModuleRegions;
using test::ReadModule;

const std::string kLauncher = TOVEK_DIST_DIR "/TOVEK.EXE";
const std::string kDemo = TOVEK_DIST_DIR "/TOVEK.OVL";

TEST(ProgramModuleSeal, MatchesOnlyTheBytesTheBuildWrote) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);

  const std::string sealed = ReadModule(TOVEK_TEST_DIST_DIR "/PATTERN.EXE");
  const std::string bare = sealed.substr(0, sealed.size() - kProgramSealBytes);
  EXPECT_EQ(SealProgramModule(bare), sealed);
  EXPECT_EQ(SealProgramModule(sealed), sealed) << "sealed twice";
  struct Case {
    const char* what;
    std::string file;
    const char* why;  // empty: sealed
  } cases[] = {
      {"as built", sealed, ""},
      {"without its seal", bare, "not sealed by the build"},
      {"empty", "", "not sealed by the build"},
      {"a byte of its code", Flipped(sealed, sealed.size() / 3),
       "damaged: its checksum does not match"},
      {"the seal's checksum", Flipped(sealed, sealed.size() - 8),
       "damaged: its checksum does not match"},
      {"the seal's length", Flipped(sealed, sealed.size() - 4),
       "damaged: its checksum does not match"},
      {"cut inside the seal", sealed.substr(0, sealed.size() - 1), "not sealed by the build"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    folder.Write("M.EXE", c.file);
    std::string why;
    EXPECT_EQ(CheckProgramModuleSeal(folder.path() + "/M.EXE", &why), *c.why == 0) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

// The web build's modules are WebAssembly, which must parse to the last byte:
// the seal is the end of a custom section there, and checked as natively.
TEST(ProgramModuleSeal, AWebAssemblyModuleIsSealedInACustomSectionOfItsOwn) {
  const std::string dylink = std::string("\0asm\1\0\0\0\0\x09\x08", 11) + "dylink.0";
  const std::string sealed = SealProgramModule(dylink);
  EXPECT_EQ(SealProgramModule(sealed), sealed) << "sealed twice";
  ASSERT_GT(sealed.size(), dylink.size() + 2);
  // One section more, from the end of the last one to the end of the file.
  const std::string section = sealed.substr(dylink.size());
  EXPECT_EQ(section[0], 0) << "a custom section";
  EXPECT_EQ(size_t(uint8_t(section[1])), section.size() - 2) << "its size";
  EXPECT_EQ(section.substr(3, size_t(uint8_t(section[2]))), "tovek.seal");
  struct Case {
    const char* what;
    std::string file;
    bool sealed;
  } cases[] = {
      {"as sealed", sealed, true},
      {"its dylink section", Flipped(sealed, 12), false},
      {"the seal section's size", Flipped(sealed, dylink.size() + 1), false},
      {"the seal section's name", Flipped(sealed, dylink.size() + 4), false},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    folder.Write("M.EXE", c.file);
    std::string why;
    EXPECT_EQ(CheckProgramModuleSeal(folder.path() + "/M.EXE", &why), c.sealed) << c.what << why;
  }
}

// Damage that the seal would catch, sealed over: what the child process that
// loads a module first is there for. Each of these takes a host down inside
// dlopen when loaded there.
TEST(ProgramModuleProbe, AModuleThatCrashesTheLoaderIsRefusedAndTheHostGoesOn) {
  const std::string module = ReadModule(kLauncher);
  const auto header = test::ReadAt<Elf64_Ehdr>(module, 0);
  struct Case {
    const char* what;
    size_t at;
    const char* why;  // what the reason says
  } cases[] = {
      {"the first program header's type", size_t(header.e_phoff), "damaged: loading it crashes ("},
      {"the INIT entry's value", DynamicValueOffset(module, DT_INIT),
       "damaged: loading it crashes ("},
      {"the hash table's bucket count", test::RegionNamed(module, ".gnu.hash").offset,
       "damaged: loading it crashes ("},
      {"the first needed library's name", DynamicValueOffset(module, DT_NEEDED),
       ": cannot open shared object file"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    ASSERT_NE(c.at, 0u) << c.what;
    folder.Write("M.EXE", SealProgramModule(Flipped(module, c.at)));
    std::string why;
    EXPECT_FALSE(ProbeProgramModule(folder.path() + "/M.EXE", &why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
  std::string why;
  EXPECT_TRUE(ProbeProgramModule(kLauncher, &why)) << why;
}

// A probe started ahead answers for the file as it was then, once: a module
// changed since is probed again, whatever the first probe said.
TEST(ProgramModuleProbe, AProbeStartedAheadAnswersOnlyForTheFileAsItWas) {
  const std::string good = ReadModule(kLauncher);
  const auto header = test::ReadAt<Elf64_Ehdr>(good, 0);
  // Of the same size, and written within the same tick of the file times.
  const std::string crashing = SealProgramModule(
      Flipped(good.substr(0, good.size() - kProgramSealBytes), size_t(header.e_phoff)));
  ASSERT_EQ(crashing.size(), good.size());
  struct Case {
    const char* what;
    const std::string* ahead;
    const std::string* then;  // nullptr: left as it was
    bool loads;
  } cases[] = {
      {"left as it was", &good, nullptr, true},
      {"damaged since", &good, &crashing, false},
      {"repaired since", &crashing, &good, true},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const std::string path = folder.path() + "/M.EXE";
    folder.Write("M.EXE", *c.ahead);
    ProbeProgramModulesAheadIn(folder.path());
    if (c.then) folder.Write("M.EXE", *c.then);
    auto ahead = TakeProgramModuleProbeAhead(path);
    EXPECT_EQ(ahead.has_value(), c.then == nullptr) << c.what;
    std::string why;
    const bool loads =
        ahead ? FinishProgramModuleProbe(*ahead, &why) : ProbeProgramModule(path, &why);
    EXPECT_EQ(loads, c.loads) << c.what << ": " << why;
    EXPECT_FALSE(TakeProgramModuleProbeAhead(path)) << c.what << ": answered twice";
  }
}

// A process forked from the host (the timeline's quick run) shares the
// probes' pipes; it must leave the answers to the host that started them.
TEST(ProgramModuleProbe, AForkedProcessLeavesTheProbesAheadToTheHost) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/M.EXE";
  folder.Write("M.EXE", ReadModule(kLauncher));
  ProbeProgramModulesAheadIn(folder.path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(TakeProgramModuleProbeAhead(path) ? 1 : 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fork took the answer";
  auto ahead = TakeProgramModuleProbeAhead(path);
  ASSERT_TRUE(ahead.has_value());
  std::string why;
  EXPECT_TRUE(FinishProgramModuleProbe(*ahead, &why)) << why;
}

// One byte in each part of both programs, as EXEC meets it: error 11, and the
// reason in the refusal.
TEST(ProgramModuleExec, AByteDamagedInAnyPartOfAModuleIsRefused) {
  for (const std::string& path : {kLauncher, kDemo}) {
    const std::string module = ReadModule(path);
    for (const test::ModuleRegion& region : ModuleRegions(module)) {
      ScratchFolder folder;
      folder.Write("M.EXE", Flipped(module, region.offset + region.size / 2));
      Machine machine(ConfigFor(folder));
      EXPECT_EQ(machine.RunProgram("M.EXE", ""), -11) << path << " " << region.name;
      // A damaged ELF header may read as a cut file first.
      const std::string refusal = machine.dos().execRefusal();
      if (region.name == "ELF header")
        EXPECT_EQ(refusal.rfind("not a program module (", 0), 0u) << path << ": " << refusal;
      else
        EXPECT_EQ(refusal, "not a program module (damaged: its checksum does not match)")
            << path << " " << region.name;
    }
  }
}

// As for a cut module: the launcher that cannot be started is the run's 127;
// the demo that cannot be started leaves the launcher to end with its screen.
TEST(ProgramModuleExec, ADamagedModuleEndsTheRunAsACutOneDoes) {
  struct Case {
    const char* file;
    int status;
    std::string err;
  } cases[] = {
      {"TOVEK.EXE", 127,
       "tovek: cannot start TOVEK.EXE: not a program module (damaged: its checksum does not "
       "match)\n"},
      {"TOVEK.OVL", 0,
       "tovek: TOVEK.OVL could not be started: not a program module (damaged: its checksum does "
       "not match)\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(TOVEK_DIST_DIR))
      std::filesystem::copy_file(entry.path(),
                                 std::filesystem::path(folder.path()) / entry.path().filename());
    const std::string module = ReadModule(folder.path() + "/" + c.file);
    folder.Write(c.file, Flipped(module, test::RegionNamed(module, ".dynamic").offset + 8));
    auto run = test::RunTovek({"--headless", "--dir", folder.path()});
    EXPECT_EQ(run.status, c.status) << c.file;
    EXPECT_EQ(run.err, c.err) << c.file;
  }
}

TEST(ProgramModuleExec, EachLoadOfARunningModuleHasStaticsOfItsOwn) {
  auto run = test::RunTovek(
      {"--headless", "--dir", TOVEK_TEST_DIST_DIR, "--program", "NESTED.EXE", "--", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "depth 3 starts, count 1\r\n"
            "depth 2 starts, count 1\r\n"
            "depth 1 starts, count 1\r\n"
            "depth 0 starts, count 1\r\n"
            "depth 0 ends, count 1\r\n"
            "depth 1 ends, count 1\r\n"
            "depth 2 ends, count 1\r\n"
            "depth 3 ends, count 1\r\n");
  EXPECT_EQ(run.err, "");
}

// A recording of a run whose demo could not be started would show only the
// credits: it is not kept, and an earlier recording of that name survives.
TEST(ProgramModuleExec, ADamagedDemoLeavesEarlierOutputsAsTheyWere) {
  ScratchFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(TOVEK_DIST_DIR))
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(folder.path()) / entry.path().filename());
  const std::string module = ReadModule(folder.path() + "/TOVEK.OVL");
  folder.Write("TOVEK.OVL", Flipped(module, module.size() / 2));
  const std::filesystem::path out = folder.path() + "-out";
  std::filesystem::create_directories(out);
  for (const char* name : {"run.y4m", "run.wav", "trace.jsonl"})
    std::ofstream(out / name) << "earlier " << name;
  auto run = test::RunTovek({"--dir", folder.path(), "--record", (out / "run.y4m").string(),
                             "--trace", (out / "trace.jsonl").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("no output kept"), std::string::npos) << run.err;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    ++files;
    EXPECT_EQ(test::Slurp(entry.path().string()), "earlier " + entry.path().filename().string());
  }
  EXPECT_EQ(files, 3u);
  std::filesystem::remove_all(out);
}

// The launcher copied over the demo EXECs itself, level after level, until it
// has no memory for one more: each level with its own handlers and vectors,
// none of them jumping to itself for ever.
TEST(ProgramModuleExec, TheLauncherStartedAsItsOwnDemoEndsLikeAnyRun) {
  ScratchFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(TOVEK_DIST_DIR))
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(folder.path()) / entry.path().filename());
  std::filesystem::copy_file(kLauncher, folder.path() + "/TOVEK.OVL",
                             std::filesystem::copy_options::overwrite_existing);
  // Beside drive C:, not in it: the programs' folder takes no outputs.
  const std::string trace = folder.path() + "-trace.jsonl";
  auto run =
      test::RunTovek({"--headless", "--dir", folder.path(), "--trace", trace}, {}, "", 0, 60);
  EXPECT_FALSE(run.killedAtBound);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("machine fault"), std::string::npos) << run.err;
  const std::string events = test::Slurp(trace);
  std::filesystem::remove(trace);
  size_t nested = 0;
  for (size_t at = 0; (at = events.find("\"type\":\"exec\",\"program\":\"C:\\\\TOVEK.OVL\"", at)) !=
                      std::string::npos;
       ++at)
    ++nested;
  EXPECT_GT(nested, 2u);
}

}  // namespace
}  // namespace tovek::dos_test
