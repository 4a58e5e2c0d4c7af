// ReadSmoothMesh over any bytes: it returns a complete object, which the
// program releases, or ends with one of the program's messages.
#include "demo/poly/smooth_mesh_reader.h"
#include "demo/timeline/program_state.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

int ReadMesh() {
  demo::ResetProgramState();
  demo::SmoothObject object{};
  demo::ReadSmoothMesh(object, "t12.dat");
  demo::SmoothObjectDestroy(object);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  folder.Write("T12.DAT", {reinterpret_cast<const char*>(data), size});
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  tovek::fuzz::CheckMessage(run.console, run.Run(&ReadMesh));
  folder.CheckSurroundings();
  return 0;
}
