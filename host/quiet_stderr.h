// Standard error sent nowhere for a while. The libraries behind SDL report
// what they cannot find on it (alsa-lib a screen of messages for a missing
// sound device, the Wayland probe a missing XDG_RUNTIME_DIR); none of it is
// something the user can act on, so it goes nowhere while a device is probed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tovek {

class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace tovek
