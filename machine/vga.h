// The VGA: modes 03h and 13h, the DAC, the input status register and video
// memory bandwidth.
#pragma once

#include <cstdint>

#include "machine/device.h"

namespace tovek {

class Machine;

class Vga final : public Device {
 public:
  explicit Vga(Machine& machine);
  // A write of `bytes` to video memory through the bus; waits while the
  // bandwidth of the current refresh is used up.
  void MeterWrite(uint32_t bytes);
  void AdvanceTo(Nanos now) override;
  Nanos NextEvent(Nanos now) const override;

 private:
  Machine& machine_;
};

}  // namespace tovek
