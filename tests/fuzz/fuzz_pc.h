// What every fuzz target shares: a drive C: folder that the input is written
// into, inside a parent folder that must not change; a virtual PC on it that
// runs a piece of a program as a registered DOS program; and the checks made
// after every input (the folder's surroundings untouched, the memory chain
// intact, nothing of the program left in it). A broken check aborts, which
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "doslib/program.h"
#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"
#include "tests/machine/dos/memory_chain.h"

namespace tovek::fuzz {

[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// /tmp/tovek-fuzz-XXXXXX/c is drive C:; beside it lie a file and a folder of
// the same names as files the targets write, which must survive every input.
class FuzzFolder {
 public:
  FuzzFolder() {
    char pattern[] = "/tmp/tovek-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) Broken("no scratch folder");
    parent_ = pattern;
    drive_ = parent_ / "c";
    std::filesystem::create_directories(parent_ / "outside");
    std::ofstream(parent_ / "outside" / "T13.DAT") << "outside the drive";
    std::ofstream(parent_ / "TOVEK.DAT") << "outside the drive";
    Clear();
    before_ = Snapshot();
  }
  ~FuzzFolder() { std::filesystem::remove_all(parent_); }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  std::string drive() const { return drive_.string(); }

  // An empty drive C: for the next input.
  void Clear() {
    std::filesystem::remove_all(drive_);
    std::filesystem::create_directories(drive_);
  }
  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream(drive_ / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }
  void CheckSurroundings() const {
    if (Snapshot() != before_) Broken("a file outside drive C: changed");
  }

 private:
  // Every entry of the parent folder outside drive C: with its size, time and
  // contents.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(parent_)) {
      const std::string path = e.path().string();
      if (path.rfind(drive_.string(), 0) == 0) continue;
      struct stat info {};
      lstat(path.c_str(), &info);
      std::string state = std::to_string(info.st_mode) + ":" + std::to_string(info.st_size) + ":" +
                          std::to_string(info.st_mtim.tv_sec) + "." +
                          std::to_string(info.st_mtim.tv_nsec);
      if (S_ISREG(info.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        state += std::string(std::istreambuf_iterator<char>(in), {});
      }
      entries[path] = state;
    }
    if (!std::filesystem::is_directory(drive_)) entries["drive C: gone"] = "";
    return entries;
  }

  std::filesystem::path parent_;
  std::filesystem::path drive_;
  std::map<std::string, std::string> before_;
};

// The paragraphs that programs hold; a damaged chain is a broken check.
inline uint32_t CheckMemoryChain(Machine& machine) {
  std::string why;
  std::optional<uint32_t> held = dos_test::HeldParagraphs(machine, &why);
  if (!held) Broken("memory chain: " + why);
  return *held;
}

// The header of the pieces run as a program: the demo's own (the stub area, a
// 32 KiB data segment, 8 KiB of stack, all the memory there is).
constexpr ProgramHeader kPieceHeader{0x840, 0x2000, 0, 0xFFFF};

// Runs `main` as the DOS program FUZZ.EXE on a fresh virtual PC over drive C:
// and checks the machine afterwards. A machine fault is a clear end; the exit
// code is the program's (0 or its own, 255 after a fatal error).
class PieceRun {
 public:
  explicit PieceRun(MachineConfig config) : machine_(std::move(config)) {
    machine_.dos().SetConsoleSink([this](uint8_t c) { console += char(c); });
    // The shell's own blocks exist once a first program has run: what a
    // program that does nothing leaves is the baseline.
    machine_.dos().RegisterProgram(
        "NOTHING.EXE", [](Bus& bus) { dos::RunProgram(bus, [] { return 0; }); }, kPieceHeader);
    machine_.RunProgram("NOTHING.EXE", "");
    heldBefore_ = CheckMemoryChain(machine_);
  }
  Machine& machine() { return machine_; }

  int Run(int (*main)()) {
    machine_.dos().RegisterProgram(
        "FUZZ.EXE", [main](Bus& bus) { dos::RunProgram(bus, main); }, kPieceHeader);
    int code = -1;
    try {
      code = machine_.RunProgram("FUZZ.EXE", "");
    } catch (const MachineFault&) {
      code = -1;
    }
    if (CheckMemoryChain(machine_) != heldBefore_) Broken("the program left DOS memory behind");
    return code;
  }

  std::string console;

 private:
  Machine machine_;
  uint32_t heldBefore_ = 0;
};

inline MachineConfig ConfigOn(const FuzzFolder& folder) {
  MachineConfig config;
  config.driveC = folder.drive();
  config.sound = SoundCardKind::kNone;
  return config;
}

// The program's messages: exactly one of the three, or none.
inline void CheckMessage(const std::string& console, int code) {
  static const char* const kMessages[] = {"No hay memoria suficiente\r\n", "Error interno\r\n",
                                          "Fichero no encontrado\r\n"};
  if (code == 0 && console.empty()) return;
  if (code == 255)
    for (const char* m : kMessages)
      if (console.size() >= std::strlen(m) &&
          console.compare(console.size() - std::strlen(m), std::string::npos, m) == 0)
        return;
  Broken("unexpected end: code " + std::to_string(code) + ", console \"" + console + "\"");
}

}  // namespace tovek::fuzz
