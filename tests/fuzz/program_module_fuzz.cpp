// The program-module loader behind DOS's EXEC, handed copies of a build's
// module with bytes changed in any of its parts: the ELF header, the program
// headers, the dynamic section, the dynamic symbols, their names and hash
// table, the code.
//
// The input's first byte picks the module (bit 0: the launcher or the demo)
// and whether the copy is sealed again after the change (bit 1). Then come
// changes of four bytes each: the part, a 16-bit offset into it (taken modulo
// its size) and a value to XOR there.
//
// Unsealed, a changed module must be refused by EXEC with error 11, and the
// machine goes on. Sealed again, it stands for damage that the seal does not
// see, and the child process that loads it first must come back with a
// verdict (and a reason for a refusal) whatever the loader does in it. The
// host never loads such a copy: what damaged code does when it runs is not
// the loader's to judge.
#include <fstream>
#include <iterator>

#include "doslib/interrupts.h"
#include "machine/program_module_probe.h"
#include "machine/program_module_seal.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/machine/dos/module_regions.h"

namespace {

constexpr size_t kChangeBytes = 4;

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

struct Module {
  std::string bytes;
  std::vector<tovek::test::ModuleRegion> regions;
};

const Module& BuiltModule(int which) {
  static Module modules[2];
  Module& m = modules[which];
  if (m.bytes.empty()) {
    m.bytes =
        tovek::test::ReadModule(which ? TOVEK_DIST_DIR "/TOVEK.OVL" : TOVEK_DIST_DIR "/TOVEK.EXE");
    if (m.bytes.empty()) tovek::fuzz::Broken("the build's modules are missing");
    m.regions = tovek::test::ModuleRegions(m.bytes);
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  if (size < 1) return 0;
  const Module& module = BuiltModule(data[0] & 1);
  const bool resealed = data[0] & 2;
  std::string file = module.bytes;
  for (size_t i = 1; i + kChangeBytes <= size; i += kChangeBytes) {
    const tovek::test::ModuleRegion& region = module.regions[data[i] % module.regions.size()];
    if (region.size == 0) continue;
    const size_t offset = size_t(data[i + 1] | data[i + 2] << 8) % region.size;
    file[region.offset + offset] = char(uint8_t(file[region.offset + offset]) ^ data[i + 3]);
  }
  // An unchanged module would be loaded and run: nothing to learn of it here.
  if (file == module.bytes) return 0;
  folder.Clear();
  if (resealed) {
    folder.Write("MODULE.EXE", tovek::SealProgramModule(file));
    std::string why;
    if (!tovek::ProbeProgramModule(folder.drive() + "/MODULE.EXE", &why) && why.empty())
      tovek::fuzz::Broken("refused without a reason");
  } else {
    folder.Write("MODULE.EXE", file);
    tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
    execResult = 0;
    const int code = run.Run(&RunModule);
    if (code != 0) tovek::fuzz::Broken("the parent ended with " + std::to_string(code));
    if (execResult != 11) tovek::fuzz::Broken("EXEC error " + std::to_string(execResult));
  }
  folder.CheckSurroundings();
  return 0;
}
