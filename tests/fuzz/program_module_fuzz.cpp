// The program-module loader behind DOS's EXEC, handed damaged copies of the
// launcher's module: the input's first four bytes give where the file is cut,
// the rest overwrites its headers (the ELF header, program and section
// headers lie in the first pages). A program EXECs the result: it runs, or
// EXEC fails with a DOS error, and the machine goes on.
//
// Only the headers and the length are damaged: a module is native code, and
// what damaged code does when it runs is not the loader's to judge.
#include <fstream>
#include <iterator>

#include "doslib/interrupts.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

std::string module;
int execResult = 0;

int RunModule() {
  dos::Registers& r = dos::regs();
  const uint16_t data = dos::DataSegment();
  const char kName[] = "MODULE.EXE";
  std::copy(kName, kName + sizeof kName, dos::bus().Linear(data, 0x100));
  // The parameter block: environment 0 (the parent's), an empty tail, no FCBs.
  uint8_t* block = dos::bus().Linear(data, 0x200);
  std::fill(block, block + 14, 0);
  block[2] = 0x80;  // the tail at DS:0280h: length 0, CR
  block[4] = uint8_t(data);
  block[5] = uint8_t(data >> 8);
  *dos::bus().Linear(data, 0x280) = 0;
  *dos::bus().Linear(data, 0x281) = 0x0D;
  r.ds = r.es = data;
  r.dx = 0x100;
  r.bx = 0x200;
  r.set_al(0);
  execResult = dos::Int21(0x4B) ? 0 : r.ax;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  if (module.empty()) {
    std::ifstream in(TOVEK_DIST_DIR "/TOVEK.EXE", std::ios::binary);
    module.assign(std::istreambuf_iterator<char>(in), {});
    if (module.empty()) tovek::fuzz::Broken("TOVEK.EXE of the build is missing");
  }
  if (size < 4) return 0;
  std::string file = module;
  const uint32_t cut = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
  if (cut < file.size()) file.resize(cut);
  for (size_t i = 4; i < size && i - 4 < file.size(); ++i) file[i - 4] = char(data[i]);
  folder.Clear();
  folder.Write("MODULE.EXE", file);
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  execResult = 0;
  const int code = run.Run(&RunModule);
  if (code != 0) tovek::fuzz::Broken("the parent ended with " + std::to_string(code));
  if (execResult != 0 && execResult != 2 && execResult != 5 && execResult != 8 && execResult != 11)
    tovek::fuzz::Broken("EXEC error " + std::to_string(execResult));
  folder.CheckSurroundings();
  return 0;
}
