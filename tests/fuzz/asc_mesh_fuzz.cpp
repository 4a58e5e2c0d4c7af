// ReadAscMesh over any text: it returns a complete object, which the program
// prepares, draws at a few poses and releases, or ends with one of the
// program's messages.
#include "demo/poly/asc_mesh_reader.h"
#include "demo/timeline/program_state.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/fuzz/mesh_stage.h"

namespace {

int ReadMesh() {
  demo::ResetProgramState();
  tovek::fuzz::SetUpStage();
  demo::FlatObject object{};
  demo::ReadAscMesh(object, "t06.dat", 7);
  demo::FlatObjectPrepare(object);
  for (const demo::ObjectPose& pose : tovek::fuzz::kPoses) {
    object.pose = pose;
    demo::RenderFlatObject(object);
  }
  demo::FlatObjectDestroy(object);
  tovek::fuzz::TearDownStage();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  folder.Write("T18.DAT", tovek::fuzz::TrigFile());
  folder.Write("T06.DAT", {reinterpret_cast<const char*>(data), size});
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  tovek::fuzz::CheckMessage(run.console, run.Run(&ReadMesh));
  folder.CheckSurroundings();
  return 0;
}
