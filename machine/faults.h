// The ways a run leaves the CPU's ordinary flow. They are thrown by the machine
// and caught by the machine; programs let them pass.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tovek {

// Something the machine cannot go on from: bad code executed, a damaged image.
// The host reports it and ends with status 70.
struct MachineFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// INT 21h 4Ch: unwinds the terminating process back to its EXEC.
struct ProcessExit {
  uint8_t code;
};

// The user closed the window: the machine stops where it is.
struct PowerOff {
  int status;
};

}  // namespace tovek
