// DOS names over drive C:: the input is a list of (call, name) records that a
// program makes through INT 21h (open for reading, writing or both and then a
// write, read and close; get attributes; change directory; canonical name;
// current directory). Drive C: holds files, a folder and symbolic links that
// lead out of it. Whatever the names, nothing outside drive C: changes; every
// canonical name DOS gives is a "C:\" path of 8.3 components; and every name
// resolves to a host path inside the folder. A named pipe among the files is
// refused without blocking.
#include <sys/stat.h>

#include <filesystem>

#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "machine/dos_path.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

const uint8_t* input = nullptr;
size_t inputSize = 0;
std::string root;

// Near offsets in the data segment, from the program's heap.
uint16_t nameOffset = 0, bufferOffset = 0;

// One INT 21h call with DS:DX (and DS:SI, ES:DI) at the program's buffers.
bool Call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  dos::Registers& r = dos::regs();
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.si = nameOffset;
  r.di = bufferOffset;
  r.ds = r.es = dos::DataSegment();
  return dos::Int21(uint8_t(ax >> 8));
}

void CheckCanonical(const std::string& text) {
  if (text.rfind("C:\\", 0) != 0) tovek::fuzz::Broken("canonical name " + text);
  size_t start = 3;
  while (start < text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(start, end - start);
    const size_t dot = component.find('.');
    const size_t base = dot == std::string::npos ? component.size() : dot;
    if (component.empty() || base > 8 || (dot != std::string::npos && component.size() - dot > 4))
      tovek::fuzz::Broken("canonical component " + component + " of " + text);
    start = end + 1;
  }
}

bool Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0) {
  return Call(ax, bx, cx, nameOffset);
}

int MakeCalls() {
  nameOffset = dos::NearAlloc(0x100);
  bufferOffset = dos::NearAlloc(0x100);
  if (!nameOffset || !bufferOffset) tovek::fuzz::Broken("no room for the buffers");
  uint8_t* name = dos::bus().Linear(dos::DataSegment(), nameOffset);
  uint8_t* buffer = dos::bus().Linear(dos::DataSegment(), bufferOffset);
  size_t at = 0;
  while (at < inputSize) {
    const uint8_t call = input[at++];
    size_t length = 0;
    while (at + length < inputSize && input[at + length] != 0 && length < 200) ++length;
    std::copy(input + at, input + at + length, name);
    name[length] = 0;
    at += length + 1;
    switch (call % 6) {
      case 0: {  // open, write if it may, read back, close
        const uint8_t access = uint8_t((call >> 3) % 3);
        if (!Call(uint16_t(0x3D00 | access))) break;
        const uint16_t handle = dos::regs().ax;
        std::copy_n("written", 7, buffer);
        if (access != 0) Call(0x4000, handle, 7);
        Call(0x4200, handle, 0);
        // A device (CON) would wait for a key: only files are read back.
        if (Call(0x4400, handle) && !(dos::regs().dx & 0x80)) Call(0x3F00, handle, 64);
        Call(0x3E00, handle);
        break;
      }
      case 1:
        Call(0x4300);
        break;
      case 2:
        Call(0x3B00);
        break;
      case 3:
        if (Call(0x6000)) CheckCanonical(reinterpret_cast<const char*>(buffer));
        break;
      case 4:
        // Drive 0, the current one; the path lands at DS:SI.
        if (Call(0x4700, 0, 0, 0))
          CheckCanonical("C:\\" + std::string(reinterpret_cast<const char*>(name)));
        break;
      case 5: {  // the host side of the same name
        tovek::CanonicalName canonical =
            tovek::Canonicalize(reinterpret_cast<const char*>(name), {});
        if (canonical.error) break;
        CheckCanonical(canonical.text());
        tovek::HostPath host = tovek::ResolveHostPath(root, canonical.components);
        if (!host.error && host.path.rfind(root, 0) != 0)
          tovek::fuzz::Broken("host path " + host.path + " outside " + root);
        break;
      }
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  folder.Clear();
  namespace fs = std::filesystem;
  const fs::path drive = folder.drive();
  root = folder.drive();
  folder.Write("T13.DAT", "a data file");
  fs::create_directories(drive / "SUB" / "DEEPER");
  std::ofstream(drive / "SUB" / "FILE.TXT") << "in a folder";
  fs::create_symlink("../outside", drive / "OUT");
  fs::create_symlink("../TOVEK.DAT", drive / "TOVEK.DAT");
  fs::create_symlink("../../outside/T13.DAT", drive / "SUB" / "UP.DAT");
  // A named pipe: opened, it would block the host until a writer came.
  mkfifo((drive / "PIPE.DAT").c_str(), 0600);
  input = data;
  inputSize = size;
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  const int code = run.Run(&MakeCalls);
  if (code != 0) tovek::fuzz::Broken("the calls ended the program: " + std::to_string(code));
  folder.CheckSurroundings();
  return 0;
}
