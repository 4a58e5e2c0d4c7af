/*
 * Loads a PCX file into an ImageBuffer: it checks the header, allocates the picture, decodes the
 * runs and then reads the palette that follows them. Once open, the file is closed on every way
 * out of ReadPcx, before FatalError too.
 */
#include "demo/gfx/pcx.h"

#include <cstring>

#include "demo/runtime/fatal_error.h"
#include "doslib/far_memory.h"
#include "doslib/file_stream.h"

namespace demo {

namespace {

uint16_t HeaderWord(const uint8_t* header, int at) {
  return uint16_t(header[at] | header[at + 1] << 8);
}

}  // namespace

void FillPcxRest(uint32_t row, uint32_t x, uint16_t width, uint16_t height, uint16_t bytesPerLine,
                 uint8_t* pixels, uint32_t blockBytes) {
  constexpr uint8_t kPastTheEnd = 255;
  const uint32_t columns = width < bytesPerLine ? width : bytesPerLine;
  // An empty block has no last byte to fold onto: blockBytes - 1 would wrap.
  if (blockBytes == 0) return;
  for (; row < height; ++row, x = 0) {
    // The rest of this line is padding beyond the picture, or there are no columns at all; go on
    // at column 0 of the next row.
    if (x >= columns) continue;
    const uint32_t first = row * width + x;
    const uint32_t last = row * width + columns - 1;
    if (first >= blockBytes) {
      // This row and every later one fold onto the last byte.
      pixels[blockBytes - 1] = kPastTheEnd;
      return;
    }
    // For 256 x 256 in 65534 bytes, row 255 runs from 65280 to 65535; stop becomes 65533 and 254
    // bytes are set.
    const uint32_t stop = last < blockBytes ? last : blockBytes - 1;
    std::memset(pixels + first, kPastTheEnd, stop - first + 1);
  }
}

int ReadPcx(ImageBuffer& image, const char* name) {
  dos::FileStream* file = dos::OpenFile(name, dos::FileMode::kReadBinary);
  if (!file) return kPcxCannotOpen;
  uint8_t header[kPcxHeaderBytes];
  if (dos::ReadBytes(file, header, kPcxHeaderBytes) < kPcxHeaderBytes) {
    dos::CloseFile(file);
    return kPcxShort;
  }
  if (header[3] != 8 || header[65] != 1) {
    dos::CloseFile(file);
    return kPcxNotSupported;
  }
  // The header's corners are inclusive: columns 0 to 319 give a width of 320.
  uint16_t width = uint16_t(HeaderWord(header, 8) - HeaderWord(header, 4) + 1);
  uint16_t height = uint16_t(HeaderWord(header, 10) - HeaderWord(header, 6) + 1);
  if (!AllocImage(image, width, height)) {
    dos::CloseFile(file);
    FatalError(kNoMemory);
  }
  // The same function sized the allocation, so the decoder's limit matches the block.
  int32_t blockBytes = ImageBlockBytes(width, height);
  DecodePcxRuns([file] { return dos::GetByte(file); }, width, height, HeaderWord(header, 66),
                dos::HostPtr(image.pixels), blockBytes > 0 ? uint32_t(blockBytes) : 0);
  dos::GetByte(file);  // the palette marker, not tested
  if (dos::ReadBytes(file, PaletteBytes(image), kPaletteBytes) < kPaletteBytes) {
    dos::CloseFile(file);
    FreeImage(image);
    return kPcxShort;
  }
  dos::CloseFile(file);
  return kPcxRead;
}

void ReadPcxOrEnd(ImageBuffer& image, const char* name) {
  if (ReadPcx(image, name) != kPcxRead) FatalError(kFileNotFound);
}

}  // namespace demo
