#include "machine/dos_program_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/program_module_file.h"
#include "machine/program_module_probe.h"
#include "machine/program_module_seal.h"

namespace tovek {

namespace {

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// The system loader knows a file by its device and inode, so the same file
// loads once however often it is opened. A copy in an anonymous memory file is
// a file of its own, under the name /proc/self/fd/N. The descriptor is never
// closed: the copy stays loaded, and the loader also knows it by that name,
// which must not come back for another copy.
bool CopyToMemoryFile(const std::string& hostPath, std::string* copyPath, std::string* why) {
  int from = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return Refuse(why, "cannot be opened");
  std::string name = hostPath.substr(hostPath.rfind('/') + 1);
  int to = memfd_create(name.c_str(), MFD_CLOEXEC);
  if (to < 0) {
    int error = errno;
    close(from);
    return Refuse(why, std::string("a second copy cannot be made: ") + std::strerror(error));
  }
  char buffer[65536];
  bool copied = true;
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    for (ssize_t put = 0; put < got;) {
      ssize_t n = write(to, buffer + put, size_t(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        copied = false;
        break;
      }
      put += n;
    }
    if (!copied) break;
  }
  close(from);
  if (!copied) {
    close(to);
    return Refuse(why, "a second copy cannot be made");
  }
  *copyPath = "/proc/self/fd/" + std::to_string(to);
  return true;
}

bool Load(const std::string& path, LoadableProgram* program, std::string* why) {
  if (!CheckProgramModuleFile(path, why)) return false;
  if (!CheckProgramModuleSeal(path, why)) return false;
  if (!ProbeProgramModule(path, why)) return false;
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
  if (!loads.empty() && !CopyToMemoryFile(hostPath, &path, why)) return nullptr;
  LoadableProgram program;
  if (!Load(path, &program, why)) return nullptr;
  return &loads.emplace_back(std::move(program));
}

}  // namespace tovek
