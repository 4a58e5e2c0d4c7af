#include "tools/mkdata/pcx_writer.h"

#include <stdexcept>

namespace mkdata {
namespace {

constexpr int kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xC0;

void PutRun(Bytes& out, uint8_t value, int count) {
  // A single byte below C0h stands for itself; everything else needs a count.
  if (count == 1 && (value & kRunFlag) != kRunFlag) {
    out.push_back(value);
  } else {
    out.push_back(static_cast<uint8_t>(kRunFlag | count));
    out.push_back(value);
  }
}

void PutHeader(Bytes& out, const Image& image, int bytes_per_line) {
  PutU8(out, 10);  // manufacturer
  PutU8(out, 5);   // version with a 256-colour palette
  PutU8(out, 1);   // run-length encoding
  PutU8(out, 8);   // bits per pixel
  PutU16LE(out, 0);
  PutU16LE(out, 0);
  PutU16LE(out, image.width - 1);
  PutU16LE(out, image.height - 1);
  PutU16LE(out, 72);  // resolution
  PutU16LE(out, 72);
  out.insert(out.end(), 48, 0);  // 16-colour palette, unused
  PutU8(out, 0);                 // reserved
  PutU8(out, 1);                 // planes
  PutU16LE(out, bytes_per_line);
  PutU16LE(out, 1);  // colour palette
  PutU16LE(out, 0);
  PutU16LE(out, 0);
  out.insert(out.end(), 54, 0);
}

}  // namespace

Bytes WritePcx(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    throw std::invalid_argument("PCX: picture size does not match its pixels");
  }
  const int bytes_per_line = image.width + (image.width & 1);
  Bytes out;
  PutHeader(out, image, bytes_per_line);
  std::vector<uint8_t> line(static_cast<size_t>(bytes_per_line), 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      line[static_cast<size_t>(x)] = image.pixels[static_cast<size_t>(y * image.width + x)];
    }
    // Runs end at the line's end, so every line decodes on its own.
    for (int x = 0; x < bytes_per_line;) {
      const uint8_t value = line[static_cast<size_t>(x)];
      int count = 1;
      while (x + count < bytes_per_line && count < kMaxRun &&
             line[static_cast<size_t>(x + count)] == value) {
        ++count;
      }
      PutRun(out, value, count);
      x += count;
    }
  }
  PutU8(out, 0x0C);
  out.insert(out.end(), image.palette.begin(), image.palette.end());
  return out;
}

}  // namespace mkdata
