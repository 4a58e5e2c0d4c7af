/*
 * Turns a host file into a program that can be started, and keeps programs registered by name
 * beside it. A file is checked before it is opened, then its header and entry are looked up by
 * symbol. Finished loads are kept per path and reused once idle.
 */
#include "machine/dos_program_loader.h"

#include <dlfcn.h>

#include <algorithm>

#include "machine/program_module_copy.h"
#include "machine/program_module_file.h"
#include "machine/program_module_probe.h"
#include "machine/program_module_seal.h"

namespace tovek {

namespace {

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

bool Load(const std::string& path, LoadableProgram* program, std::string* why) {
  if (!CheckProgramModuleFile(path, why)) return false;
  if (!CheckProgramModuleSeal(path, why)) return false;
  if (!ProbeProgramModule(path, why)) return false;
  // Opening runs the module's constructors, so the checks come first. RTLD_NOW makes an unresolved
  // symbol fail here and not in mid-run.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    return Refuse(why, error ? error : "not a shared object");
  }
  auto header = reinterpret_cast<ProgramHeaderFunction>(dlsym(handle, kProgramHeaderName));
  auto entry = reinterpret_cast<ProgramEntry>(dlsym(handle, kProgramEntryName));
  const ProgramHeader* values = header ? header() : nullptr;
  // Not one of ours; it stays loaded like any other, since its constructors
  // have run.
  if (!entry || !values) return Refuse(why, "no program entry");
  *program = {entry, *values};
  return true;
}

}  // namespace

void ProgramLoader::Register(const std::string& canonicalName, LoadableProgram program) {
  registered_[canonicalName] = std::move(program);
}

const LoadableProgram* ProgramLoader::FindRegistered(const std::string& canonicalName) const {
  auto it = registered_.find(canonicalName);
  return it == registered_.end() ? nullptr : &it->second;
}

LoadableProgram* ProgramLoader::LoadModule(const std::string& hostPath, std::string* why) {
  std::list<LoadableProgram>& loads = modules_[hostPath];
  auto idle = std::find_if(loads.begin(), loads.end(), [](const auto& p) { return !p.running; });
  if (idle != loads.end()) return &*idle;
  std::string path = hostPath;
  // dlopen returns the same image for a file already open, so a second simultaneous load needs a
  // copy under another path.
  if (!loads.empty() && !CopyProgramModule(hostPath, &path, why)) return nullptr;
  LoadableProgram program;
  if (!Load(path, &program, why)) return nullptr;
  // A list keeps its elements in place as it grows, so pointers held by running Execs stay valid.
  return &loads.emplace_back(std::move(program));
}

}  // namespace tovek
