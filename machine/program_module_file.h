// What a file in drive C: must be before the module loader maps it: a regular
// file, and an ELF shared object whose every segment and section lies inside
// the file. The loader maps segments straight from the file, so a cut file
// would fault on first touch of a page past its end instead of failing to load.
#pragma once

#include <string>

namespace tovek {

// True when the file at `hostPath` can be handed to the loader; otherwise false
// with the reason in `why`. Opening never blocks (a named pipe is refused).
bool CheckProgramModuleFile(const std::string& hostPath, std::string* why);

}  // namespace tovek
