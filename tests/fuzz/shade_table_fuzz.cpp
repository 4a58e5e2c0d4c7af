// LoadShadeTable over any t22.dat: file byte k is position k + 4, positions
// 0 .. 3 take byte 0, and bytes past the end of a short file count as 255.
#include "demo/texobj/shade_table.h"
#include "demo/timeline/program_state.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

uint8_t loaded[demo::kShadeTableBytes];

int LoadTable() {
  demo::ResetProgramState();
  demo::LoadShadeTable("t22.dat");
  std::copy(demo::ShadeTable, demo::ShadeTable + demo::kShadeTableBytes, loaded);
  demo::FreeShadeTable();
  if (demo::ShadeTable) tovek::fuzz::Broken("the table is still referred to after its release");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  folder.Write("T22.DAT", {reinterpret_cast<const char*>(data), size});
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  const int code = run.Run(&LoadTable);
  tovek::fuzz::CheckMessage(run.console, code);
  if (code != 0) tovek::fuzz::Broken("a present t22.dat ended the program");
  auto fileByte = [&](size_t k) { return k < size ? data[k] : uint8_t(255); };
  for (size_t p = 0; p < demo::kShadeTableBytes; ++p)
    if (loaded[p] != fileByte(p < 4 ? 0 : p - 4))
      tovek::fuzz::Broken("table position " + std::to_string(p));
  folder.CheckSurroundings();
  return 0;
}
