#include "demo/gfx/pcx.h"

#include "demo/runtime/fatal_error.h"
#include "doslib/far_memory.h"
#include "doslib/file_stream.h"

namespace demo {

namespace {

uint16_t HeaderWord(const uint8_t* header, int at) {
  return uint16_t(header[at] | header[at + 1] << 8);
}

}  // namespace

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
  uint16_t width = uint16_t(HeaderWord(header, 8) - HeaderWord(header, 4) + 1);
  uint16_t height = uint16_t(HeaderWord(header, 10) - HeaderWord(header, 6) + 1);
  if (!AllocImage(image, width, height)) {
    dos::CloseFile(file);
    FatalError(kNoMemory);
  }
  int32_t blockBytes = ImageBlockBytes(width, height);
  DecodePcxRuns([file] { return uint8_t(dos::GetByte(file)); }, width, height,
                HeaderWord(header, 66), dos::HostPtr(image.pixels),
                blockBytes > 0 ? uint32_t(blockBytes) : 0);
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
