// The master 8259 interrupt controller, as far as the programs use it: IRQ lines
// raised by devices, one in service at a time per line, and the non-specific
// end-of-interrupt command on port 20h. IRQ n arrives as INT 08h + n.
#pragma once

#include <cstdint>

namespace tovek {

class Machine;

class Pic {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  static constexpr uint8_t kEoi = 0x20;

  explicit Pic(Machine& machine);

  void Raise(int irq) { requested_ = uint8_t(requested_ | (1u << irq)); }
  // The vector of the highest-priority request that may be taken now (marking it
  // in service), or -1.
  int Acknowledge();
  // Whether any unmasked request waits: without one Acknowledge has nothing to
  // take, and the bus asks this on every call.
  bool AnyReady() const { return (requested_ & ~mask_) != 0; }
  bool InService(int irq) const { return inService_ & (1u << irq); }
  bool Requested(int irq) const { return requested_ & (1u << irq); }

 private:
  void Command(uint8_t value);

  Machine& machine_;
  uint8_t requested_ = 0;
  uint8_t inService_ = 0;
  uint8_t mask_ = 0;
};

}  // namespace tovek
