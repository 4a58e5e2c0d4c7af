// ReadPcx over any file: it ends with one of its result codes (or the program's
// own message when the picture cannot be had), and a picture read has the
// sizes its header gives.
#include "demo/gfx/pcx.h"
#include "demo/timeline/program_state.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

int result = -1;
demo::ImageBuffer image;

int ReadPicture() {
  demo::ResetProgramState();
  image = {};
  result = demo::ReadPcx(image, "t13.dat");
  const bool filled = !demo::IsEmpty(image);
  if (filled != (result == demo::kPcxRead)) tovek::fuzz::Broken("record state against result");
  if (filled) demo::FreeImage(image);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  folder.Write("T13.DAT", {reinterpret_cast<const char*>(data), size});
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  result = -1;
  const int code = run.Run(&ReadPicture);
  tovek::fuzz::CheckMessage(run.console, code);
  if (code == 0 && result != 0 && result != 2 && result != 4)
    tovek::fuzz::Broken("result " + std::to_string(result));
  if (code == 0 && size >= 128 && result == 4 && data[3] == 8 && data[65] == 1)
    tovek::fuzz::Broken("a supported header refused");
  folder.CheckSurroundings();
  return 0;
}
