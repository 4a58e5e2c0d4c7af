// PCX pictures: 8 bits per pixel, one plane, run-length data, a marker byte and
// the 768-byte palette at the end.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"

namespace demo {

enum PcxResult : int {
  kPcxRead = 0,
  kPcxCannotOpen = 1,
  kPcxShort = 2,  // header or palette short; with a short palette the record is emptied again
  kPcxNotSupported = 4,  // not 8 bits per pixel with one plane; nothing allocated
};

constexpr int kPcxHeaderBytes = 128;

// Reads the file into the empty record. A failed allocation of the picture ends
// the program ("No hay memoria suficiente").
int ReadPcx(ImageBuffer& image, const char* name);
// ReadPcx, with any failure ending the program ("Fichero no encontrado"), as
// every caller in the program wants it.
void ReadPcxOrEnd(ImageBuffer& image, const char* name);

// The run-length decoder over any byte source (next() gives the next byte; 255
// past the end, as the stream's reader gives -1 read into a byte). Stores row by
// row into pixels, which holds blockBytes bytes; bytes of a line beyond width are
// dropped, indices past the block fold onto its last byte, and a run goes on
// across the end of a line.
template <typename NextByte>
void DecodePcxRuns(NextByte next, uint16_t width, uint16_t height, uint16_t bytesPerLine,
                   uint8_t* pixels, uint32_t blockBytes) {
  uint8_t run = 0;
  uint8_t value = 0;
  for (uint32_t row = 0; row < height; ++row) {
    uint32_t x = 0;
    while (x < bytesPerLine) {
      if (run == 0) {
        uint8_t b = next();
        if ((b & 0xC0) == 0xC0) {
          run = b & 0x3F;
          value = next();
          continue;
        }
        value = b;
      } else {
        --run;
      }
      if (x < width && blockBytes != 0) {
        uint32_t index = row * width + x;
        pixels[index < blockBytes ? index : blockBytes - 1] = value;
      }
      ++x;
    }
  }
}

}  // namespace demo
