// Whole runs of the distribution for the sweeps: a copy of the distribution
// folder to damage, and a run of `tovek` on it bounded in machine time (the
// run's own limit) and in host time, read back as the user sees its end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/run_tovek.h"
#include "tests/support/dist_copy.h"

namespace tovek::sweep {

// Machine seconds a run may take: the whole demo takes about four minutes.
constexpr int kMachineBoundSeconds = 600;
// Host seconds a run may take; an undamaged run takes a few.
constexpr double kHostBoundSeconds = 120;

using test::DistCopy;

// How a run ended, as the user sees it.
struct RunEnd {
  int status = -1;
  bool endScreen = false;   // the launcher's credits were printed
  std::string demoMessage;  // the demo's fatal message, empty when it had none
  std::string out, err;
  bool killedAtBound = false;
};

inline RunEnd RunWhole(const DistCopy& dist, std::vector<std::string> options = {}) {
  options.insert(options.begin(), {"--headless", "--dir", dist.dir(), "--time-limit",
                                   std::to_string(kMachineBoundSeconds)});
  test::TovekRun run = test::RunTovek(options, {}, "", 0, kHostBoundSeconds);
  RunEnd end;
  end.status = run.status;
  end.endScreen = run.out.find("T  O  V  E  K") != std::string::npos;
  end.out = run.out;
  end.err = run.err;
  end.killedAtBound = run.killedAtBound;
  const std::string marker = "TOVEK.OVL ended with code 255: ";
  if (size_t at = run.err.find(marker); at != std::string::npos)
    end.demoMessage =
        run.err.substr(at + marker.size(), run.err.find('\n', at) - at - marker.size());
  return end;
}

// The data build's own file `name` (t00.dat ...).
inline std::string DataFile(const std::string& name) {
  return test::Slurp((std::filesystem::path(TOVEK_BINARY_DIR) / "data" / name).string());
}

// Bytes from a seeded generator, the same on every run.
inline std::string SeededBytes(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x >> 24);
  }
  return bytes;
}

}  // namespace tovek::sweep
