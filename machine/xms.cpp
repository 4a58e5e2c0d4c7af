/*
 * Serves extended-memory requests through two callbacks: the one on INT 2Fh hands out the far
 * address of the other, which a program then calls with a function number in AH. Allocation and
 * release move kilobytes between a free counter and a map of handles, so that free and allocated
 * memory together stay at the configured size.
 */
#include "machine/xms.h"

#include "machine/machine.h"

namespace tovek {

namespace {
constexpr uint8_t kInstalled = 0x80;
constexpr uint8_t kNotImplemented = 0x80;
constexpr uint8_t kOutOfMemory = 0xA0;
constexpr uint8_t kOutOfHandles = 0xA1;
constexpr uint8_t kInvalidHandle = 0xA2;
constexpr size_t kMaxHandles = 32;
}  // namespace

Xms::Xms(Machine& machine) : freeKb_(machine.config().xmsKb) {
  Cpu& cpu = machine.cpu();
  // Programs reach this by a far call, not an interrupt, hence the RETF.
  entry_ = cpu.PlaceBiosStub(
      cpu.RegisterCallback([this](Bus& bus) { Entry(bus); }, CallbackReturn::kRetf));
  cpu.InstallNativeInterrupt(0x2F, [this](Bus& bus) { Multiplex(bus); });
}

// Other multiplex functions have no handler here and return unchanged.
void Xms::Multiplex(Bus& bus) {
  Registers& r = bus.regs();
  if (r.ax == 0x4300) {
    r.set_al(kInstalled);
  } else if (r.ax == 0x4310) {
    r.es = entry_.seg;
    r.bx = entry_.off;
  }
}

void Xms::Entry(Bus& bus) {
  Registers& r = bus.regs();
  switch (r.ah()) {
    case 0x00:  // version 3.0, driver revision 3.0, no HMA
      r.ax = 0x0300;
      r.bx = 0x0300;
      r.dx = 0;
      return;
    case 0x08: {
      // The reply registers hold 16 bits: 100000 KB free is reported as 65535.
      uint16_t kb = uint16_t(freeKb_ > 0xFFFF ? 0xFFFF : freeKb_);
      r.ax = kb;  // one contiguous region: the largest block is all that is free
      r.dx = kb;
      r.set_bl(0);
      return;
    }
    case 0x09:
      if (blocks_.size() >= kMaxHandles) {
        r.ax = 0;
        r.set_bl(kOutOfHandles);
      } else if (r.dx > freeKb_) {
        r.ax = 0;
        r.set_bl(kOutOfMemory);
      } else {
        while (nextHandle_ == 0 || blocks_.count(nextHandle_)) ++nextHandle_;
        blocks_[nextHandle_] = r.dx;
        freeKb_ -= r.dx;
        r.ax = 1;
        // Stepping on delays the reuse of a released handle until the counter has wrapped; the
        // loop above then passes over 0 and handles still in use.
        r.dx = nextHandle_++;
      }
      return;
    case 0x0A: {
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) {
        r.ax = 0;
        r.set_bl(kInvalidHandle);
        return;
      }
      freeKb_ += it->second;
      blocks_.erase(it);
      r.ax = 1;
      r.set_bl(0);
      return;
    }
    default:
      r.ax = 0;
      r.set_bl(kNotImplemented);
      return;
  }
}

}  // namespace tovek
