// The VGA: modes 03h and 13h, the DAC, the input status register with the
// display's timing, the refresh of what the monitor shows, and the bandwidth of
// video memory.
//
// Each frame's refresh is taken as its scan begins (see vga_timing.h). In text
// mode the colour n of an attribute shows DAC register n: the BIOS table's
// first sixteen registers are the sixteen text colours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "machine/device.h"
#include "machine/frontend.h"
#include "machine/vga_dac.h"

namespace tovek {

class Machine;

class Vga final : public Device {
 public:
  static constexpr uint16_t kInputStatusPort = 0x3DA;
  // Bytes of video memory that can be written per displayed frame.
  static constexpr uint32_t kBytesPerFrame = 64000;

  explicit Vga(Machine& machine);
  ~Vga() override;

  // A write of `bytes` to video memory through the bus; waits while the
  // bandwidth of the current refresh is used up.
  void MeterWrite(uint32_t bytes) {
    if (!TakeBandwidth(bytes)) MeterPastBudget(bytes);
  }
  // The same write when the refresh's bandwidth still holds it; false, and
  // nothing taken, when it would have to wait.
  bool TakeBandwidth(uint32_t bytes) {
    if (bytes > BandwidthLeft()) return false;
    UseBandwidth(bytes);
    return true;
  }
  // What writes can still take from this refresh's bandwidth without waiting,
  // and taking it (never more than is left).
  uint32_t BandwidthLeft() const { return turbo_ ? UINT32_MAX : budget_; }
  void UseBandwidth(uint32_t bytes) {
    if (!turbo_) budget_ -= bytes;
  }
  // CON output as the BIOS teletype writes it (text mode).
  void Teletype(uint8_t character);
  VideoMode mode() const { return mode_; }
  // Called at every mode set through INT 10h.
  void SetModeObserver(std::function<void(VideoMode)> observer) {
    modeObserver_ = std::move(observer);
  }
  // What the screen shows now.
  VideoFrame Snapshot() const;

  // INT 10h AH=00h: mode 03h or 13h; bit 7 of `number` keeps video memory.
  void SetMode(uint8_t number);
  VgaDac& dac() { return dac_; }

  void AdvanceTo(Nanos now) override;
  Nanos NextEvent(Nanos now) const override;
  // When the next refresh is handed to the frontend: the next frame's start.
  Nanos NextRefresh(Nanos now) const;

 private:
  void LoadModeState(VideoMode mode, bool clear);
  uint8_t ReadInputStatus();
  void Refresh(int64_t frameNumber);
  void FillFrame(VideoFrame& frame) const;
  void TraceVisibleDac(Nanos time);

  // A write that uses up the refresh's bandwidth: it waits for the next.
  void MeterPastBudget(uint32_t bytes);

  Machine& machine_;
  const bool& turbo_;  // the machine's setting, as it stands
  VideoMode mode_ = VideoMode::kText;
  std::function<void(VideoMode)> modeObserver_;
  VgaDac dac_;
  uint32_t budget_ = kBytesPerFrame;
  int64_t retracesSeen_ = 0;
  int64_t framesSeen_ = 0;
  int lastStatus_ = -1;
  std::unique_ptr<VideoFrame> frame_;
  std::optional<DacTable> tracedDac_;
  uint64_t tracedWrites_ = 0;
};

}  // namespace tovek
