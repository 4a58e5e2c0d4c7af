// The VGA DAC: 256 colour registers of three 6-bit components, reached through
// the write index (3C8h), the read index (3C7h) and the data port (3C9h). Each
// index steps on to the next register after its third component.
#pragma once

#include <cstdint>

#include "machine/vga_default_palette.h"

namespace tovek {

class VgaDac {
 public:
  static constexpr uint16_t kReadIndexPort = 0x3C7;
  static constexpr uint16_t kWriteIndexPort = 0x3C8;
  static constexpr uint16_t kDataPort = 0x3C9;

  VgaDac() : table_(DefaultDacTable()) {}

  void SetWriteIndex(uint8_t index);
  void SetReadIndex(uint8_t index);
  // A component through the data port. A register changes when its third
  // component has arrived.
  void WriteData(uint8_t value);
  uint8_t ReadData();
  uint8_t WriteIndex() const { return writeIndex_; }
  // Port 3C7h read: 3 after a read index was set, 0 after a write index.
  uint8_t State() const { return reading_ ? 0x03 : 0x00; }

  void SetRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  void Load(const DacTable& table) { table_ = table; }
  const DacTable& table() const { return table_; }
  // Registers written so far, changed or not.
  uint64_t writes() const { return writes_; }

 private:
  DacTable table_;
  uint64_t writes_ = 0;
  uint8_t writeIndex_ = 0, readIndex_ = 0;
  int writeComponent_ = 0, readComponent_ = 0;
  uint8_t pending_[3] = {};
  bool reading_ = false;
};

}  // namespace tovek
