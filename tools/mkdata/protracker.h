// A ProTracker 4-channel "M.K." module: 31 sample slots, an order list of up
// to 128 entries, 64-row patterns of four channels, signed 8-bit samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/bytes.h"

namespace mkdata {

constexpr int kChannels = 4;
constexpr int kPatternRows = 64;
constexpr int kMaxSamples = 31;
constexpr int kMaxOrders = 128;

struct ModSample {
  std::string name;
  std::vector<int8_t> data;  // even length, at most 131070 bytes
  int volume = 64;
  int loop_start = 0;   // bytes, even
  int loop_length = 0;  // bytes, even; 0 = no loop
};

struct ModCell {
  int period = 0;  // 0 = no note
  int sample = 0;  // 1-based, 0 = none
  int effect = 0;
  int parameter = 0;
};

struct ModPattern {
  std::array<std::array<ModCell, kChannels>, kPatternRows> rows{};
};

struct Module {
  std::string title;
  std::vector<ModSample> samples;
  std::vector<int> orders;
  std::vector<ModPattern> patterns;
};

// Throws std::invalid_argument for a module the format cannot hold (too many
// samples, orders or patterns, odd or oversized samples, bad loops, cells
// beyond their fields, an order naming a missing pattern).
Bytes WriteModule(const Module& module);

}  // namespace mkdata
