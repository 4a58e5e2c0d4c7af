// The sound driver images: an entry table of 4-byte callback stubs, one per
// driver function, each bound to the machine's native driver, then a signature.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mkdata/bytes.h"

namespace mkdata {

// The machine's callback ids for the two native drivers (slot n = base + n).
constexpr uint16_t kGusDriverBase = 0xFE00;
constexpr uint16_t kSbDriverBase = 0xFF00;
constexpr int kDriverFunctionCount = 14;
constexpr size_t kMaxDriverImageSize = 15000;

Bytes MakeDriverImage(uint16_t id_base, const std::string& signature);

}  // namespace mkdata
