#include "machine/dos_program_loader.h"

#include <dlfcn.h>

#include "machine/program_module_file.h"

namespace tovek {

void ProgramLoader::Register(const std::string& canonicalName, LoadableProgram program) {
  registered_[canonicalName] = std::move(program);
}

const LoadableProgram* ProgramLoader::FindRegistered(const std::string& canonicalName) const {
  auto it = registered_.find(canonicalName);
  return it == registered_.end() ? nullptr : &it->second;
}

const LoadableProgram* ProgramLoader::LoadModule(const std::string& hostPath, std::string* why) {
  if (auto it = modules_.find(hostPath); it != modules_.end()) return &it->second;
  if (!CheckProgramModuleFile(hostPath, why)) return nullptr;
  void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    if (why) *why = error ? error : "not a shared object";
    return nullptr;
  }
  auto header = reinterpret_cast<ProgramHeaderFunction>(dlsym(handle, kProgramHeaderName));
  auto entry = reinterpret_cast<ProgramEntry>(dlsym(handle, kProgramEntryName));
  const ProgramHeader* values = header ? header() : nullptr;
  if (!entry || !values) {
    // Not one of ours; it stays loaded like any other, since its constructors
    // have run.
    if (why) *why = "no program entry";
    return nullptr;
  }
  LoadableProgram program{entry, *values};
  return &modules_.emplace(hostPath, std::move(program)).first->second;
}

}  // namespace tovek
