// The 8253/8254 programmable interval timer, channel 0, which drives IRQ0.
#pragma once

#include <cstdint>

#include "machine/device.h"

namespace tovek {

class Machine;

class Pit final : public Device {
 public:
  static constexpr int64_t kInputHz = 1193182;
  explicit Pit(Machine& machine);
  void AdvanceTo(Nanos now) override;
  Nanos NextEvent(Nanos now) const override;

 private:
  Machine& machine_;
};

}  // namespace tovek
