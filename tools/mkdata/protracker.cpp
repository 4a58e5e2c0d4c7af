/*
 * Checks a Module and writes it as a ProTracker file: title, sample headers, order list, tag,
 * patterns and sample data. Samples and orders are checked before the first byte is written, cells
 * as they are packed, and a failure throws, so a partial file is never returned. The file holds no
 * offsets: a reader finds each part from fixed sizes, the order list and the header lengths, so
 * these must agree with the data.
 */
#include "tools/mkdata/protracker.h"

#include <algorithm>
#include <stdexcept>

namespace mkdata {
namespace {

// Lengths are stored as 16-bit counts of two-byte words, which is also why sizes and loop bounds
// must be even.
constexpr size_t kMaxSampleBytes = 2 * 0xFFFF;

void Fail(const std::string& what) {
  throw std::invalid_argument("module: " + what);
}

void CheckSample(const ModSample& sample) {
  const size_t size = sample.data.size();
  if (size % 2 != 0 || size > kMaxSampleBytes)
    Fail("sample \"" + sample.name + "\" has a bad length");
  if (sample.volume < 0 || sample.volume > 64) Fail("sample volume beyond 64");
  if (sample.loop_length != 0) {
    if (sample.loop_start % 2 != 0 || sample.loop_length % 2 != 0 || sample.loop_start < 0 ||
        sample.loop_length < 2 ||
        static_cast<size_t>(sample.loop_start + sample.loop_length) > size) {
      Fail("sample \"" + sample.name + "\" has a bad loop");
    }
  } else if (size >= 2 && (sample.data[0] != 0 || sample.data[1] != 0)) {
    // Players use the first word of a sample without a loop as its silent loop.
    Fail("sample \"" + sample.name + "\" without loop must start with two zero bytes");
  }
}

// An empty slot takes the same 30 bytes as a real header, so that what follows stays at its fixed
// place.
void PutSampleHeader(Bytes& out, const ModSample* sample) {
  if (sample == nullptr) {
    out.insert(out.end(), 22 + 2 + 1 + 1 + 2, 0);
    PutU16BE(out, 1);
    return;
  }
  PutFixedText(out, sample->name, 22);
  PutU16BE(out, static_cast<int>(sample->data.size() / 2));
  PutU8(out, 0);  // finetune
  PutU8(out, sample->volume);
  PutU16BE(out, sample->loop_length ? sample->loop_start / 2 : 0);
  // A length of one word means no loop; it covers the two zero bytes CheckSample insists on.
  PutU16BE(out, sample->loop_length ? sample->loop_length / 2 : 1);
}

// The sample number is split around the 12-bit period: sample 17, period 0x1AC, effect 0xC and
// parameter 0x20 become 11 AC 1C 20.
void PutCell(Bytes& out, const ModCell& cell) {
  if (cell.period < 0 || cell.period > 0xFFF || cell.sample < 0 || cell.sample > kMaxSamples ||
      cell.effect < 0 || cell.effect > 0xF || cell.parameter < 0 || cell.parameter > 0xFF) {
    Fail("pattern cell beyond its fields");
  }
  PutU8(out, (cell.sample & 0xF0) | (cell.period >> 8));
  PutU8(out, cell.period & 0xFF);
  PutU8(out, ((cell.sample & 0x0F) << 4) | cell.effect);
  PutU8(out, cell.parameter);
}

}  // namespace

Bytes WriteModule(const Module& module) {
  if (module.samples.size() > static_cast<size_t>(kMaxSamples)) Fail("more than 31 samples");
  if (module.orders.empty() || module.orders.size() > static_cast<size_t>(kMaxOrders)) {
    Fail("order list must have 1 to 128 entries");
  }
  // Taking the maximum relies on the check above that the list is not empty.
  const int highest = *std::max_element(module.orders.begin(), module.orders.end());
  if (*std::min_element(module.orders.begin(), module.orders.end()) < 0 ||
      static_cast<size_t>(highest) >= module.patterns.size()) {
    Fail("an order names a missing pattern");
  }
  if (highest + 1 != static_cast<int>(module.patterns.size())) {
    // Players count the patterns stored from the order list, so unused ones
    // at the end would be taken for sample data.
    Fail("patterns beyond the highest order entry");
  }
  for (const ModSample& sample : module.samples) CheckSample(sample);

  Bytes out;
  PutFixedText(out, module.title, 20);
  for (int i = 0; i < kMaxSamples; ++i) {
    PutSampleHeader(out, i < static_cast<int>(module.samples.size())
                             ? &module.samples[static_cast<size_t>(i)]
                             : nullptr);
  }
  PutU8(out, static_cast<int>(module.orders.size()));
  PutU8(out, 127);
  for (int i = 0; i < kMaxOrders; ++i) {
    PutU8(out,
          i < static_cast<int>(module.orders.size()) ? module.orders[static_cast<size_t>(i)] : 0);
  }
  out.insert(out.end(), {'M', '.', 'K', '.'});
  for (const ModPattern& pattern : module.patterns) {
    for (const auto& row : pattern.rows) {
      for (const ModCell& cell : row) PutCell(out, cell);
    }
  }
  // Data follows in header order without separators, so the header lengths alone mark where each
  // sample starts.
  for (const ModSample& sample : module.samples) {
    for (int8_t value : sample.data) out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

}  // namespace mkdata
