// Waiting costs: a program that waits in retrace and timer-counter loops, as the
// scenes and fades do, on the virtual clock (how much faster than real time the
// machine runs) and on the real clock (how much host CPU the wait burns).
#include <benchmark/benchmark.h>

#include <ctime>

#include "machine/machine.h"

namespace tovek {
namespace {

// One second of machine time: 60 Hz timer ticks counted by the BIOS handler,
// retrace waits for every refresh, and a counter read between them.
void WaitOneSecond(Machine& machine) {
  Cpu& cpu = machine.cpu();
  Nanos end = machine.Now() + kNanosPerSecond;
  while (machine.Now() < end) {
    while (cpu.In(0x3DA) & 8) {
    }
    while (!(cpu.In(0x3DA) & 8)) {
    }
    cpu.Out(0x43, 0x00);
    cpu.In(0x40);
    cpu.In(0x40);
  }
}

void StartTimer(Machine& machine) {
  Cpu& cpu = machine.cpu();
  cpu.regs().ss = 0x9000;
  cpu.regs().sp = 0xFFFE;
  cpu.Out(0x43, 0x36);
  cpu.Out(0x40, 19886 & 0xFF);
  cpu.Out(0x40, 19886 >> 8);
  cpu.Sti();
}

void BM_VirtualClockWait(benchmark::State& state) {
  Machine machine{MachineConfig{}};
  StartTimer(machine);
  for (auto _ : state) WaitOneSecond(machine);
  // Machine seconds per host second: the goal is well over 100.
  state.counters["speed"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VirtualClockWait)->Unit(benchmark::kMillisecond);

void BM_RealClockWaitHostCpu(benchmark::State& state) {
  MachineConfig config;
  config.clock = ClockKind::kReal;
  Machine machine{config};
  StartTimer(machine);
  std::clock_t cpuStart = std::clock();
  for (auto _ : state) WaitOneSecond(machine);
  double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  // Share of one core spent per second of waiting: the goal is under 3 %.
  state.counters["host_cpu_percent"] = 100.0 * cpuSeconds / double(state.iterations());
}
BENCHMARK(BM_RealClockWaitHostCpu)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace tovek
