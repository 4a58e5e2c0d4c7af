// The DAC table that the video BIOS loads at every mode set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovek {

// 256 entries of red, green, blue as 6-bit values.
using DacTable = std::array<uint8_t, 768>;

const DacTable& DefaultDacTable();

}  // namespace tovek
