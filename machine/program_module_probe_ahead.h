// A probe takes a child process and a few milliseconds, and EXEC waits for
// it. The program modules in drive C:'s folder are known before the run
// starts: their probes are started then, all at once, and EXEC takes the
// answer of a module's probe when it gets there. A module whose file has
// changed since (another file at the path, another size, time or seal) is
// probed again.
#pragma once

#include <optional>
#include <string>

#include "machine/program_module_probe.h"

namespace tovek {

// Starts the probes of the sealed program modules directly in `folder`, but
// not again for a module whose probe waits already.
void ProbeProgramModulesAheadIn(const std::string& folder);

// The probe started ahead for the file at `hostPath` as it is now, to be
// finished by the caller; nothing when there is none.
std::optional<StartedProbe> TakeProgramModuleProbeAhead(const std::string& hostPath);

}  // namespace tovek
