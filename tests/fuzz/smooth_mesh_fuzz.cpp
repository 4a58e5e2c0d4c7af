// ReadSmoothMesh over any bytes: it returns a complete object, which the
// program draws at a few poses and releases, or ends with one of the
// program's messages.
#include "demo/poly/smooth_mesh_reader.h"
#include "demo/timeline/program_state.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/fuzz/mesh_stage.h"

namespace {

int ReadMesh() {
  demo::ResetProgramState();
  tovek::fuzz::SetUpStage();
  demo::SmoothObject object{};
  demo::ReadSmoothMesh(object, "t12.dat");
  for (const demo::ObjectPose& pose : tovek::fuzz::kPoses) {
    object.pose = pose;
    demo::RenderSmoothObject(object);
  }
  demo::SmoothObjectDestroy(object);
  tovek::fuzz::TearDownStage();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  folder.Write("T18.DAT", tovek::fuzz::TrigFile());
  folder.Write("T12.DAT", {reinterpret_cast<const char*>(data), size});
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  tovek::fuzz::CheckMessage(run.console, run.Run(&ReadMesh));
  folder.CheckSurroundings();
  return 0;
}
