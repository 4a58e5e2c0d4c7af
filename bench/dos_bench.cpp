// What DOS costs the host: one INT 21h round trip, and one virtual second of a
// program that polls the keyboard with INT 21h 0Bh.
#include <benchmark/benchmark.h>

#include "machine/dos.h"
#include "machine/machine.h"

namespace tovek {
namespace {

constexpr ProgramHeader kBenchProgram{0x100, 0x800, 0, 0};

void BM_Int21RoundTrip(benchmark::State& state) {
  MachineConfig config;
  config.driveC = "/tmp";
  Machine machine(config);
  machine.dos().RegisterProgram(
      "BENCH.EXE",
      [&](Bus& bus) {
        for (auto _ : state) {
          bus.regs().ax = 0x3000;
          bus.Interrupt(0x21);
          benchmark::DoNotOptimize(bus.regs().ax);
        }
      },
      kBenchProgram);
  machine.RunProgram("BENCH.EXE", "");
}
BENCHMARK(BM_Int21RoundTrip);

void BM_PollingLoopVirtualSecond(benchmark::State& state) {
  for (auto _ : state) {
    MachineConfig config;
    config.driveC = "/tmp";
    config.keys = {{kNanosPerSecond, 'q'}};
    Machine machine(config);
    machine.dos().RegisterProgram(
        "BENCH.EXE",
        [](Bus& bus) {
          do {
            bus.regs().ax = 0x0B00;
            bus.Interrupt(0x21);
          } while (bus.regs().al() == 0);
        },
        kBenchProgram);
    machine.RunProgram("BENCH.EXE", "");
  }
}
BENCHMARK(BM_PollingLoopVirtualSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovek
