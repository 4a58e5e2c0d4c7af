// Program modules: the shared objects in drive C: that DOS's EXEC starts, and
// the programs that the host process registers under a DOS name instead.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "machine/bus.h"

namespace tovek {

struct LoadableProgram {
  std::function<void(Bus&)> entry;
  ProgramHeader header{};
  // A loaded module runs as one process at a time: its statics are that
  // process's data segment.
  bool running = false;
};

class ProgramLoader {
 public:
  ProgramLoader() = default;
  // Loaded modules stay loaded while the machine lives: interrupt vectors and
  // callbacks may still lead into their code after the program has ended.
  ~ProgramLoader() = default;
  ProgramLoader(const ProgramLoader&) = delete;
  ProgramLoader& operator=(const ProgramLoader&) = delete;

  void Register(const std::string& canonicalName, LoadableProgram program);
  const LoadableProgram* FindRegistered(const std::string& canonicalName) const;
  // A load of the module at an absolute host path that no process is running;
  // nullptr when the file is not a program module (not a shared object, damaged,
  // or without the two entry symbols). While one load of a file runs, an EXEC
  // of the same file gets a private copy with statics of its own, as DOS gives
  // each load its own data segment.
  LoadableProgram* LoadModule(const std::string& hostPath, std::string* why);

 private:
  std::map<std::string, LoadableProgram> registered_;
  std::map<std::string, std::list<LoadableProgram>> modules_;
};

}  // namespace tovek
