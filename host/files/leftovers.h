// What must not outlive the process however it ends: the part files of
// outputs not yet complete, and the helper processes (the encoder) writing
// them. Kept in fixed slots, so that a signal handler can clean up with
// async-signal-safe calls alone when there is no time for an orderly end.
#pragma once

#include <sys/types.h>

#include <string>

namespace tovek {

// Remembers a part file to remove; false when every slot is taken or the
// path is too long to keep.
bool RememberPartFile(const std::string& path);
void ForgetPartFile(const std::string& path);
void RememberHelper(pid_t pid);
void ForgetHelper(pid_t pid);

// Removes every remembered part file and kills every remembered helper, at
// once. Async-signal-safe; does nothing in a process forked from this one.
void RemoveLeftoversNow();

}  // namespace tovek
