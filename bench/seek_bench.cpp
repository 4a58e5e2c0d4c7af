// The player's seeks, each timed from the key to the landing, next to its goal
// (within 1 s of wall time): forward from the machine that runs, backward
// (replayed from the start), and from the start to the closing picture. Then
// the window held by Space under Xvfb: host processor per second while paused
// (goal < 1 % of a core).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/host/player_run.h"

namespace tovek {
namespace {

constexpr Nanos kSecond = kNanosPerSecond;

// Seconds of wall time from the seek to its landing.
double TimedSeek(test::PlayerRun& run, Nanos target) {
  const auto start = std::chrono::steady_clock::now();
  run.controller().SeekTo(target);
  run.WaitHeld();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SeekBenchmark(benchmark::State& state, Nanos from, Nanos to) {
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    test::PlayerRun run(nullptr);
    run.WaitHeld();
    if (from > 0) TimedSeek(run, from);
    state.ResumeTiming();
    seconds = TimedSeek(run, to);
  }
  state.counters["seek_s"] = seconds;
  state.counters["goal_seek_s_max"] = 1;
}

void BM_SeekForwardFromTheRunningMachine(benchmark::State& state) {
  // Continues the machine at 20 s to the last slide.
  SeekBenchmark(state, 20 * kSecond, 130 * kSecond);
}
BENCHMARK(BM_SeekForwardFromTheRunningMachine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeekBackwardReplaysFromTheStart(benchmark::State& state) {
  // From the closing picture to just before it.
  SeekBenchmark(state, 140 * kSecond, 130 * kSecond);
}
BENCHMARK(BM_SeekBackwardReplaysFromTheStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeekFromTheStartToTheClosingPicture(benchmark::State& state) {
  SeekBenchmark(state, 0, 143 * kSecond);
}
BENCHMARK(BM_SeekFromTheStartToTheClosingPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowPaused(benchmark::State& state) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0) {
    state.SkipWithError("Xvfb and xdotool are needed");
    return;
  }
  constexpr int kSeconds = 20;
  // Space (and Tab, the overlay on, as a developer has it) to a window run,
  // then the processor ticks the paused host takes.
  const std::string script =
      "export DISPLAY=:" + std::to_string(500 + (getpid() + 7) % 400) +
      " SDL_AUDIODRIVER=dummy\n"
      "Xvfb $DISPLAY -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & server=$!\n"
      "sleep 1\n" +
      std::string(TOVEK_BINARY_DIR) +
      "/tovek >/dev/null 2>&1 & tovek=$!\n"
      "sleep 3\n"
      "xdotool key --window $(xdotool search --name tovek | head -1) Tab space\n"
      "sleep 2\n"
      "ticks() { awk '{print $14 + $15}' /proc/$tovek/stat; }\n"
      "before=$(ticks); sleep " +
      std::to_string(kSeconds) +
      "; echo $(( $(ticks) - before ))\n"
      "kill $tovek; wait $tovek; kill $server; wait $server\n";
  double percent = 0;
  for (auto _ : state) {
    std::FILE* shell = popen(script.c_str(), "r");
    long ticks = -1;
    if (!shell || std::fscanf(shell, "%ld", &ticks) != 1) state.SkipWithError("no measurement");
    if (shell) pclose(shell);
    percent = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / kSeconds;
  }
  state.counters["cpu_percent_of_a_core"] = percent;
  state.counters["goal_cpu_percent_max"] = 1;
}
BENCHMARK(BM_WindowPaused)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tovek
