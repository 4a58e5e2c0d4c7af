// The VGA: modes 03h and 13h, the DAC, the input status register and video
// memory bandwidth.
// (Placeholder: the VGA developer replaces this, keeping the public hooks.)
#pragma once

#include <cstdint>
#include <functional>

#include "machine/device.h"
#include "machine/frontend.h"

namespace tovek {

class Machine;

class Vga final : public Device {
 public:
  explicit Vga(Machine& machine);
  // A write of `bytes` to video memory through the bus; waits while the
  // bandwidth of the current refresh is used up.
  void MeterWrite(uint32_t bytes);
  // CON output as the BIOS teletype writes it (text mode).
  void Teletype(uint8_t character);
  VideoMode mode() const { return mode_; }
  // Called at every mode set through INT 10h.
  void SetModeObserver(std::function<void(VideoMode)> observer) { modeObserver_ = std::move(observer); }
  // What the screen shows now.
  VideoFrame Snapshot() const;

  void AdvanceTo(Nanos now) override;
  Nanos NextEvent(Nanos now) const override;

 private:
  Machine& machine_;
  VideoMode mode_ = VideoMode::kText;
  std::function<void(VideoMode)> modeObserver_;
};

}  // namespace tovek
