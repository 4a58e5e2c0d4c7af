// A PCX file of the data build decoded in the tests, independently of the
// demo's reader: its header fields, pixels and palette.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tools/mkdata/bytes.h"

namespace mkdata {

struct DecodedPcx {
  int width = 0, height = 0, bytes_per_line = 0, bits = 0, planes = 0, marker = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};
  bool complete = false;  // the run data and palette were all there
};

inline int PcxWord(const Bytes& file, size_t at) {
  return file[at] | file[at + 1] << 8;
}

// Decodes as the demo does: runs may cross line ends, padding is dropped.
inline DecodedPcx DecodePcx(const Bytes& file) {
  DecodedPcx d;
  if (file.size() < 128) return d;
  d.bits = file[3];
  d.planes = file[65];
  d.width = PcxWord(file, 8) - PcxWord(file, 4) + 1;
  d.height = PcxWord(file, 10) - PcxWord(file, 6) + 1;
  d.bytes_per_line = PcxWord(file, 66);
  size_t at = 128;
  auto next = [&]() -> int { return at < file.size() ? file[at++] : -1; };
  d.pixels.assign(static_cast<size_t>(d.width * d.height), 0);
  int run = 0, value = 0;
  for (int row = 0; row < d.height; ++row) {
    for (int x = 0; x < d.bytes_per_line;) {
      if (run == 0) {
        const int b = next();
        if (b < 0) return d;
        if ((b & 0xC0) == 0xC0) {
          run = b & 0x3F;
          value = next();
          if (value < 0) return d;
          continue;
        }
        value = b;
      } else {
        --run;
      }
      if (x < d.width)
        d.pixels[static_cast<size_t>(row * d.width + x)] = static_cast<uint8_t>(value);
      ++x;
    }
  }
  d.marker = next();
  if (file.size() - at < 768) return d;
  std::copy(file.begin() + static_cast<ptrdiff_t>(at),
            file.begin() + static_cast<ptrdiff_t>(at + 768), d.palette.begin());
  d.complete = run == 0 && at + 768 == file.size();
  return d;
}

}  // namespace mkdata
