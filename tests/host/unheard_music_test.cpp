// A run whose sound nobody takes mixes its music cheaply, and the machine must
// not tell: the music reaches every row at the same machine time as in a run
// whose sound is recorded, so everything the programs do follows the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

TEST(UnheardMusic, AHeadlessRunsTraceIsTheTraceOfTheRunWithItsSoundRecorded) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-unheard-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const std::string card : {"gus", "sb"}) {
    SCOPED_TRACE(card);
    const std::string unheard = (dir / (card + "-unheard.jsonl")).string(),
                      recorded = (dir / (card + "-recorded.jsonl")).string();
    auto a = test::RunTovek({"--headless", "--no-screen", "--sound", card, "--trace", unheard});
    auto b = test::RunTovek({"--headless", "--no-screen", "--sound", card, "--trace", recorded,
                             "--record-audio", (dir / (card + ".wav")).string()});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const std::string trace = test::Slurp(unheard);
    // The whole demo ran, following the music to its end.
    EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 1000);
    EXPECT_NE(trace.find("\"position\":"), std::string::npos);
    EXPECT_EQ(trace, test::Slurp(recorded));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovek
