// The callback ids that the driver images' entry tables carry: slot n of
// GUS.DRV holds the stub FE 38 lo hi for kGusDriverBase + n, SB.DRV likewise.
#pragma once

#include <cstdint>

namespace tovek {

constexpr uint16_t kGusDriverBase = 0xFE00;
constexpr uint16_t kSbDriverBase = 0xFF00;
constexpr int kDriverFunctionCount = 14;  // functions 0-13

}  // namespace tovek
