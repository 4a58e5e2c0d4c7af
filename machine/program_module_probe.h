// A damaged module can take the host's dynamic loader down with it: a bad
// dynamic section or hash table crashes inside dlopen, a bad INIT entry runs
// whatever it points at. So a module is first loaded in a short-lived child
// process, which looks up the program's entry and header and ends; only a
// module that came through that is loaded in the host.
//
// This is about damage, not about hostile code: a module is native code from
// a trusted build, and its constructors run in the child as they will in the
// host. A build without processes replaces this file.
#pragma once

#include <sys/types.h>

#include <string>

namespace tovek {

// A probe whose child has been started: its answer waits in a pipe until it
// is finished.
struct StartedProbe {
  pid_t child = -1;
  int answer = -1;
  std::string failure;  // why no child could be started
};

StartedProbe StartProgramModuleProbe(const std::string& hostPath);
// The answer of a started probe, as ProbeProgramModule gives it; the child is
// reaped.
bool FinishProgramModuleProbe(StartedProbe& probe, std::string* why);

// True when the module at `hostPath` loads in a child process and has the two
// entry symbols; otherwise false with the reason in `why`.
bool ProbeProgramModule(const std::string& hostPath, std::string* why);

}  // namespace tovek
