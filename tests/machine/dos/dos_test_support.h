// Shared pieces of the DOS tests: a scratch folder as drive C:, a machine on it,
// and raw INT 21h calls made the way a program makes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "machine/bus.h"
#include "machine/dos.h"
#include "machine/machine.h"

namespace tovek::dos_test {

// Header of the tests' programs: a 4 KiB image, a 2 KiB stack, nothing extra.
constexpr ProgramHeader kSmallProgram{0x100, 0x800, 0, 0};

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/tovek-dos-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path_ + "/" + name).parent_path());
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

// The PSP of the test program that runs now. A program's CS is its own only at
// entry (calls return through the machine's stubs), so the helpers go by this.
inline std::vector<uint16_t>& RunningPsps() {
  static std::vector<uint16_t> psps;
  return psps;
}
inline uint16_t Psp() {
  return RunningPsps().back();
}
inline uint16_t Data() {
  return uint16_t(Psp() + 0x50);
}

// A test program: the body runs with Psp() and Data() set to its own.
inline std::function<void(Bus&)> Program(std::function<void(Bus&)> body) {
  return [body](Bus& bus) {
    struct Guard {
      ~Guard() { RunningPsps().pop_back(); }
    } guard;
    RunningPsps().push_back(bus.regs().ds);
    body(bus);
  };
}

struct Call {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint16_t ds = 0, es = 0;  // 0: the program's data segment
};

struct Result {
  Registers regs;
  bool carry() const { return regs.carry(); }
};

// INT n with the given registers; segments default to the data segment.
inline Result Int(Bus& bus, uint8_t n, Call call) {
  Registers& r = bus.regs();
  uint16_t data = Data();
  r.ax = call.ax;
  r.bx = call.bx;
  r.cx = call.cx;
  r.dx = call.dx;
  r.si = call.si;
  r.di = call.di;
  r.ds = call.ds ? call.ds : data;
  r.es = call.es ? call.es : data;
  bus.Interrupt(n);
  return {r};
}
inline Result Int21(Bus& bus, Call call) {
  return Int(bus, 0x21, call);
}

// Copies an ASCIIZ string to the data segment at `off`; returns `off`.
inline uint16_t Put(Bus& bus, uint16_t off, const std::string& text) {
  uint8_t* at = bus.Linear(Data(), off);
  std::copy(text.begin(), text.end(), at);
  at[text.size()] = 0;
  return off;
}
inline std::string Get(Bus& bus, uint16_t off, size_t n) {
  const uint8_t* at = bus.Linear(Data(), off);
  return std::string(reinterpret_cast<const char*>(at), n);
}
inline std::string GetAsciiz(Bus& bus, uint16_t seg, uint16_t off) {
  return std::string(reinterpret_cast<const char*>(bus.Linear(seg, off)));
}

inline MachineConfig ConfigFor(const ScratchFolder& folder) {
  MachineConfig config;
  config.driveC = folder.path();
  return config;
}

}  // namespace tovek::dos_test
