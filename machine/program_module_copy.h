// A second load of a module that is running already needs a file of its own:
// the system loader knows a file by its device and inode, so the same file
// loads once however often it is opened. A copy in an anonymous memory file is
// a file of its own, under the name /proc/self/fd/N. The descriptor is never
// closed: the copy stays loaded, and the loader also knows it by that name,
// which must not come back for another copy. A build without memory files
// replaces this file.
#pragma once

#include <string>

namespace tovek {

// Copies the module at `hostPath`; true with the copy's path in `copyPath`, or
// false with the reason in `why`.
bool CopyProgramModule(const std::string& hostPath, std::string* copyPath, std::string* why);

}  // namespace tovek
