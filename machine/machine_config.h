// Everything that makes one virtual PC differ from another.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/clock.h"

namespace tovek {

enum class CpuModel { k8086, k286, k386, k486 };
enum class SoundCardKind { kNone, kGus, kSb };

struct ScriptedKey {
  Nanos time;
  uint8_t character;
};

struct MachineConfig {
  std::string driveC = ".";  // host folder that is drive C:
  ClockKind clock = ClockKind::kVirtual;
  CpuModel cpu = CpuModel::k486;
  bool v86 = false;
  uint16_t dosVersion = 0x0616;  // major << 8 | minor: 6.22
  uint32_t memoryKb = 640;
  uint32_t xmsKb = 16384;
  SoundCardKind sound = SoundCardKind::kGus;
  bool turbo = false;  // lifts the VGA bandwidth limit
  std::vector<ScriptedKey> keys;
  std::vector<std::string> environment;  // "NAME=value", in order
};

}  // namespace tovek
