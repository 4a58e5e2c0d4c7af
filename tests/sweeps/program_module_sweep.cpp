// Program modules damaged one byte at a time (XOR FFh), at a sample of offsets
// in each part of both programs: the ELF header, the program headers, the
// dynamic section, the dynamic symbols, their names and hash table, and the
// code. Every one is refused as a program module, and the run ends as for a
// cut module. And a demo program stuck in its own code is given up with a
// machine fault that names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/machine/dos/module_regions.h"
#include "tests/sweeps/whole_runs.h"

namespace tovek::sweep {
namespace {

constexpr int kOffsetsPerRegion = 8;

struct RegionCase {
  std::string module;
  std::string region;
};

std::vector<RegionCase> RegionCases() {
  std::vector<RegionCase> cases;
  for (const char* module : {"TOVEK.EXE", "TOVEK.OVL"}) {
    const std::string bytes = test::ReadModule(std::string(TOVEK_DIST_DIR) + "/" + module);
    for (const test::ModuleRegion& r : test::ModuleRegions(bytes))
      cases.push_back({module, r.name});
  }
  return cases;
}

class ProgramModuleFlips : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ProgramModuleFlips, EveryDamagedByteIsRefusedAsACutModuleIs) {
  const RegionCase& c = GetParam();
  DistCopy dist;
  const std::string module = dist.Read(c.module);
  const test::ModuleRegion region = test::RegionNamed(module, c.region);
  ASSERT_GT(region.size, 0u) << c.region;
  for (int i = 0; i < kOffsetsPerRegion; ++i) {
    // Spread over the region, off the even offsets where fields begin.
    const size_t at = region.offset + (region.size * size_t(i)) / kOffsetsPerRegion + size_t(i % 3);
    dist.Write(c.module, test::Flipped(module, std::min(at, region.offset + region.size - 1)));
    const RunEnd end = RunWhole(dist, {"--no-screen"});
    EXPECT_FALSE(end.killedAtBound) << at;
    if (c.module == "TOVEK.EXE") {
      EXPECT_EQ(end.status, 127) << at << ": " << end.err;
      EXPECT_EQ(end.err.rfind("tovek: cannot start TOVEK.EXE: not a program module (", 0), 0u)
          << at << ": " << end.err;
    } else {
      EXPECT_EQ(end.status, 0) << at << ": " << end.err;
      EXPECT_EQ(end.err.rfind("tovek: TOVEK.OVL could not be started: not a program module (", 0),
                0u)
          << at << ": " << end.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachRegion, ProgramModuleFlips, ::testing::ValuesIn(RegionCases()),
                         [](const auto& param) {
                           std::string name = param.param.module + param.param.region;
                           std::erase_if(name, [](char ch) { return !std::isalnum(uint8_t(ch)); });
                           return name;
                         });

// Ten seconds of host time without a bus call: the launcher's child is given
// up through the ordinary fault path.
TEST(UnansweredProgram, AStuckDemoProgramEndsInAMachineFaultNamingIt) {
  DistCopy dist;
  dist.Write("TOVEK.OVL", test::Slurp(TOVEK_TEST_DIST_DIR "/SPIN.EXE"));
  const std::string trace = dist.dir() + "-trace.jsonl";
  const RunEnd end = RunWhole(dist, {"--trace", trace});
  EXPECT_FALSE(end.killedAtBound);
  EXPECT_EQ(end.status, 70) << end.err;
  EXPECT_EQ(end.err,
            "tovek: machine fault: no bus cycle for 10 s: the program stopped answering in "
            "TOVEK.OVL\n");
  EXPECT_NE(test::Slurp(trace).find("\"type\":\"fault\",\"message\":\"no bus cycle for 10 s"),
            std::string::npos);
  std::filesystem::remove(trace);
}

}  // namespace
}  // namespace tovek::sweep
