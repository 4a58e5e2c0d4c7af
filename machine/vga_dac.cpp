/*
 * Collects the byte stream of the data port into whole registers and plays registers back byte by
 * byte, over one flat table of three bytes per colour. Writing and reading keep separate
 * positions, so neither moves the other's.
 */
#include "machine/vga_dac.h"

namespace tovek {

namespace {
constexpr uint8_t kComponentMask = 0x3F;
}

void VgaDac::SetWriteIndex(uint8_t index) {
  writeIndex_ = index;
  writeComponent_ = 0;
  reading_ = false;
}

void VgaDac::SetReadIndex(uint8_t index) {
  readIndex_ = index;
  readComponent_ = 0;
  reading_ = true;
}

void VgaDac::WriteData(uint8_t value) {
  // Held back until the third component; setting the write index again restarts the triple.
  pending_[writeComponent_] = uint8_t(value & kComponentMask);
  if (++writeComponent_ < 3) return;
  SetRegister(writeIndex_, pending_[0], pending_[1], pending_[2]);
  writeComponent_ = 0;
  // The cast wraps register 255 to 0.
  writeIndex_ = uint8_t(writeIndex_ + 1);
}

uint8_t VgaDac::ReadData() {
  uint8_t value = table_[std::size_t(readIndex_) * 3 + std::size_t(readComponent_)];
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    readIndex_ = uint8_t(readIndex_ + 1);
  }
  return value;
}

void VgaDac::SetRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  std::size_t at = std::size_t(index) * 3;
  ++writes_;
  table_[at] = uint8_t(red & kComponentMask);
  table_[at + 1] = uint8_t(green & kComponentMask);
  table_[at + 2] = uint8_t(blue & kComponentMask);
}

}  // namespace tovek
