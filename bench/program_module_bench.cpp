// What loading a program module costs before the host's own dlopen: the seal
// (reading and summing the whole file) and the child process that loads it
// first, for each of the two programs. Both are paid once per run and module,
// inside the start-up time (BM_StartUpToFirstMode13hRefresh).
#include <benchmark/benchmark.h>

#include <string>

#include "machine/program_module_probe.h"
#include "machine/program_module_seal.h"

namespace tovek {
namespace {

const char* const kModules[] = {TOVEK_DIST_DIR "/TOVEK.EXE", TOVEK_DIST_DIR "/TOVEK.OVL"};

void BM_CheckProgramModuleSeal(benchmark::State& state) {
  const std::string path = kModules[state.range(0)];
  for (auto _ : state) {
    std::string why;
    if (!CheckProgramModuleSeal(path, &why)) state.SkipWithError(why.c_str());
  }
}
BENCHMARK(BM_CheckProgramModuleSeal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProbeProgramModule(benchmark::State& state) {
  const std::string path = kModules[state.range(0)];
  for (auto _ : state) {
    std::string why;
    if (!ProbeProgramModule(path, &why)) state.SkipWithError(why.c_str());
  }
}
BENCHMARK(BM_ProbeProgramModule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tovek
