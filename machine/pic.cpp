#include "machine/pic.h"

#include "machine/machine.h"

namespace tovek {

Pic::Pic(Machine& machine) : machine_(machine) {
  machine.io().Claim(
      kCommandPort, [this] { return inService_; }, [this](uint8_t v) { Command(v); });
  machine.io().Claim(
      kMaskPort, [this] { return mask_; }, [this](uint8_t v) { mask_ = v; });
}

int Pic::Acknowledge() {
  uint8_t ready = uint8_t(requested_ & ~mask_);
  if (!ready) return -1;
  for (int irq = 0; irq < 8; ++irq) {
    uint8_t bit = uint8_t(1u << irq);
    // A line in service (or one of higher priority) holds this and lower ones back.
    if (inService_ & bit) return -1;
    if (ready & bit) {
      requested_ = uint8_t(requested_ & ~bit);
      inService_ = uint8_t(inService_ | bit);
      return 0x08 + irq;
    }
  }
  return -1;
}

void Pic::Command(uint8_t value) {
  if (value != kEoi) return;
  for (int irq = 0; irq < 8; ++irq) {
    uint8_t bit = uint8_t(1u << irq);
    if (inService_ & bit) {
      inService_ = uint8_t(inService_ & ~bit);
      // A device may be holding back a request until this acknowledgement.
      machine_.Reschedule();
      return;
    }
  }
}

}  // namespace tovek
