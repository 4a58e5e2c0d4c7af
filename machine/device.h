// A piece of hardware whose state depends on time. The machine brings every
// device up to the present before each bus call is served, and asks each for the
// time of its next event when a program only waits.
#pragma once

#include "machine/clock.h"

namespace tovek {

class Device {
 public:
  virtual ~Device() = default;
  virtual void AdvanceTo(Nanos now) = 0;
  virtual Nanos NextEvent(Nanos now) const = 0;
};

}  // namespace tovek
