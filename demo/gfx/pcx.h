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

// Stores colour 255 at every position that the decoder would still store to from
// column x of `row` on, folding as the decoder does.
void FillPcxRest(uint32_t row, uint32_t x, uint16_t width, uint16_t height, uint16_t bytesPerLine,
                 uint8_t* pixels, uint32_t blockBytes);

// Reads the file into the empty record. A failed allocation of the picture ends
// the program ("No hay memoria suficiente").
int ReadPcx(ImageBuffer& image, const char* name);
// ReadPcx, with any failure ending the program ("Fichero no encontrado"), as
// every caller in the program wants it.
void ReadPcxOrEnd(ImageBuffer& image, const char* name);

// The run-length decoder over any byte source (next() gives the next byte, or -1
// past the end). Stores row by row into pixels, which holds blockBytes bytes;
// bytes of a line beyond width are dropped, indices past the block fold onto its
// last byte, and a run goes on across the end of a line.
//
// Past the end every byte reads as 255, a run of 63 pixels of colour 255 whose
// value is 255 again, so from the first byte missing on, every pixel still to
// be stored is 255: the rest of the picture is filled in one step instead of
// being decoded run by run, which a header of 65535 x 65535 would make billions
// of steps long.
template <typename NextByte>
void DecodePcxRuns(NextByte next, uint16_t width, uint16_t height, uint16_t bytesPerLine,
                   uint8_t* pixels, uint32_t blockBytes) {
  uint8_t run = 0;
  uint8_t value = 0;
  for (uint32_t row = 0; row < height; ++row) {
    uint32_t x = 0;
    while (x < bytesPerLine) {
      if (run == 0) {
        int b = next();
        if (b < 0) return FillPcxRest(row, x, width, height, bytesPerLine, pixels, blockBytes);
        if ((b & 0xC0) == 0xC0) {
          run = uint8_t(b & 0x3F);
          int v = next();
          if (v < 0) return FillPcxRest(row, x, width, height, bytesPerLine, pixels, blockBytes);
          value = uint8_t(v);
          continue;
        }
        value = uint8_t(b);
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
