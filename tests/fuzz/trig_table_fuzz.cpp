// LoadTrigTables over any t18.dat: the tables hold the file's values where it
// has them (cosine first in the file) and 0 where it is short.
#include "demo/gfx/trig_tables.h"
#include "demo/timeline/program_state.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

int16_t loaded[2 * demo::kTrigSteps];

int LoadTables() {
  demo::ResetProgramState();
  demo::LoadTrigTables();
  std::copy(std::begin(demo::TrigTables), std::end(demo::TrigTables), loaded);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  folder.Write("T18.DAT", {reinterpret_cast<const char*>(data), size});
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  std::fill(std::begin(loaded), std::end(loaded), int16_t(0x5A5A));
  const int code = run.Run(&LoadTables);
  tovek::fuzz::CheckMessage(run.console, code);
  if (code != 0) tovek::fuzz::Broken("a present t18.dat ended the program");
  for (int i = 0; i < 2 * demo::kTrigSteps; ++i) {
    // File value k is cosine entry k for k < 512, sine entry k - 512 after.
    const int k = i < demo::kTrigSteps ? i + demo::kTrigSteps : i - demo::kTrigSteps;
    const size_t at = size_t(2 * k);
    // A value cut in half is read as far as the stream delivers it; only whole
    // values are checked.
    if (at + 1 >= size && at < size) continue;
    const int16_t want = at + 1 < size ? int16_t(data[at] | data[at + 1] << 8) : int16_t(0);
    if (loaded[i] != want) tovek::fuzz::Broken("table entry " + std::to_string(i));
  }
  folder.CheckSurroundings();
  return 0;
}
