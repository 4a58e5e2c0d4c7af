// ImageBuffer: a picture or pixel block in DOS memory, with its palette in the
// data segment. A record is empty when it holds no pixel block; only an empty
// record may be allocated into.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace demo {

using dos::FarPtr;

// The most a pixel block holds: a 256 x 256 block gets two bytes less.
constexpr int32_t kMaxImageBytes = 65534;
constexpr uint16_t kPaletteBytes = 768;

struct ImageBuffer {
  FarPtr pixels;         // seg 0: none
  uint16_t palette = 0;  // near offset of 768 bytes; 0: none
  uint16_t width = 0;
  uint16_t height = 0;
};

inline bool IsEmpty(const ImageBuffer& image) {
  return image.pixels.seg == 0;
}
void MarkEmpty(ImageBuffer& image);

// Bytes that the pixel block of a width x height record holds: the product of the
// two taken as signed, at most 65534 (negative when the sizes make no picture).
int32_t ImageBlockBytes(uint16_t width, uint16_t height);

// 1 on success, 0 when the memory cannot be had; "Error interno" for a record
// that is not empty.
int AllocImagePixels(ImageBuffer& image, uint16_t width, uint16_t height);
// The same, and a 768-byte palette. When only the palette fails, the record
// keeps its pixel block (FreeImage releases it) and the result is 0.
int AllocImage(ImageBuffer& image, uint16_t width, uint16_t height);
void FreeImage(ImageBuffer& image);

// Host view of the palette, which must be present.
uint8_t* PaletteBytes(const ImageBuffer& image);

}  // namespace demo
