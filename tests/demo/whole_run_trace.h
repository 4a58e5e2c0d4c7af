// A whole run of the distribution in virtual time, headless, read back from
// its trace: the events with their machine times, and finding them by text.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/run_tovek.h"

namespace tovek::test {

struct TraceEvent {
  double time;
  std::string line;
};

inline std::vector<TraceEvent> ReadTrace(const std::string& path) {
  std::vector<TraceEvent> events;
  std::istringstream in(Slurp(path));
  for (std::string line; std::getline(in, line);) {
    events.push_back({std::stod(line.substr(line.find(':') + 1)), line});
  }
  return events;
}

inline bool Has(const TraceEvent& e, const std::string& text) {
  return e.line.find(text) != std::string::npos;
}

// The time of the first event (from `after` on) containing every one of the
// texts; -1 when none.
inline double FirstTime(const std::vector<TraceEvent>& trace,
                        std::initializer_list<const char*> texts, double after = 0) {
  for (const TraceEvent& e : trace) {
    if (e.time < after) continue;
    bool all = true;
    for (const char* t : texts) all = all && Has(e, t);
    if (all) return e.time;
  }
  return -1;
}

struct WholeRun {
  TovekRun run;
  std::vector<TraceEvent> trace;
};

inline WholeRun RunDistribution(std::vector<std::string> options) {
  std::string tracePath = (std::filesystem::temp_directory_path() /
                           ("tovek-whole-run-" + std::to_string(getpid()) + ".jsonl"))
                              .string();
  options.insert(options.begin(), {"--headless", "--trace", tracePath});
  WholeRun whole{RunTovek(options), {}};
  whole.trace = ReadTrace(tracePath);
  std::filesystem::remove(tracePath);
  return whole;
}

}  // namespace tovek::test
