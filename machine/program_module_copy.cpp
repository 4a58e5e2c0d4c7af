/*
 * Streams a module file through one stack buffer into a fresh anonymous memory file and hands back
 * a path to it; a failure closes whatever was opened and leaves `copyPath` as it was.
 */
#include "machine/program_module_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovek {

namespace {

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool CopyProgramModule(const std::string& hostPath, std::string* copyPath, std::string* why) {
  int from = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return Refuse(why, "cannot be opened");
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
  std::string name = hostPath.substr(hostPath.rfind('/') + 1);
  int to = memfd_create(name.c_str(), MFD_CLOEXEC);
  if (to < 0) {
    // Saved first, since close may overwrite errno.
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
    // write may take less than asked: after 1000 of 4096 bytes, the next call sends 3096 from
    // buffer + 1000.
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

}  // namespace tovek
