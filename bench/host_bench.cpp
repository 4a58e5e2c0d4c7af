// Whole runs of PATTERN.EXE, a program that waits in retrace and timer loops:
// the host processor a real-clock run costs (goal: under 3 % of one core) and
// how much faster than real time a virtual-clock run goes (goal: over 100x,
// without encoding); and what a thread that only sleeps to the same wakes
// costs on this host, the floor under a held picture.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "machine/machine.h"
#include "machine/vga.h"
#include "machine/vga_timing.h"

namespace tovek {
namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

MachineConfig PatternMachine(ClockKind clock) {
  MachineConfig config;
  config.driveC = TOVEK_TEST_DIST_DIR;
  config.clock = clock;
  config.sound = SoundCardKind::kNone;
  return config;
}

void BM_RealClockWaitingRunCpu(benchmark::State& state) {
  double cpu = 0, wall = 0, refreshes = 0;
  for (auto _ : state) {
    Machine machine(PatternMachine(ClockKind::kReal));
    double cpu0 = ThreadCpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    int status = machine.RunProgram("PATTERN.EXE", " frames=35 ticks=9");
    cpu += ThreadCpuSeconds() - cpu0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    refreshes += double(machine.vga().Snapshot().number);
    if (status != 0) state.SkipWithError("PATTERN.EXE failed");
  }
  state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
  // 35 retraces and 9 ticks of 55 ms: about 70 refreshes when no wait overshoots.
  state.counters["refreshes"] = refreshes / double(state.iterations());
}
BENCHMARK(BM_RealClockWaitingRunCpu)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor under a held picture on this host: a thread that does nothing
// but sleep to each frame's start, as the machine does while a program waits
// for the retrace on an unchanging screen (the status register's other edges
// are run ahead to), and, for comparison, also to its blanking's start, as it
// did before it ran ahead. What the run costs above this is the machine's own.
void BM_SleepingToTheRetraceWaitsWakes(benchmark::State& state) {
  using std::chrono::nanoseconds;
  constexpr int kRefreshes = 140;  // 2 s
  const bool toTheBlanking = state.range(0) == 2;
  const nanoseconds frame(vga_timing::TimeOfDot(vga_timing::kDotsPerFrame));
  const nanoseconds blanking(vga_timing::TimeOfDot(vga_timing::kBlankingStart));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k <= kRefreshes; ++k) {
      if (toTheBlanking) std::this_thread::sleep_until(start + (k - 1) * frame + blanking);
      std::this_thread::sleep_until(start + k * frame);
    }
    cpu += ThreadCpuSeconds() - cpu0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
  state.counters["wakes_per_s"] =
      double(state.range(0)) * kRefreshes * double(state.iterations()) / wall;
}
BENCHMARK(BM_SleepingToTheRetraceWaitsWakes)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_VirtualClockRunSpeed(benchmark::State& state) {
  double virtualSeconds = 0, realSeconds = 0;
  for (auto _ : state) {
    Machine machine(PatternMachine(ClockKind::kVirtual));
    auto wall0 = std::chrono::steady_clock::now();
    int status = machine.RunProgram("PATTERN.EXE", " frames=700 ticks=180");
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    virtualSeconds += double(machine.Now()) / double(kNanosPerSecond);
    if (status != 0) state.SkipWithError("PATTERN.EXE failed");
  }
  state.counters["virtual_s"] = virtualSeconds / double(state.iterations());
  state.counters["times_real_time"] = virtualSeconds / realSeconds;
}
BENCHMARK(BM_VirtualClockRunSpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tovek
