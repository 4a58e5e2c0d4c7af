/*
 * Sizes, allocates and releases picture blocks, with a zero segment or offset marking a part as
 * absent. Both allocators go through AllocPixelBlock, which refuses a record that still holds
 * pixels, and they store the width and height only once everything has been allocated.
 */
#include "demo/gfx/image_buffer.h"

#include "demo/runtime/fatal_error.h"
#include "doslib/far_memory.h"

namespace demo {

// Forgets both blocks without freeing them, unlike FreeImage; width and height stay as they were.
void MarkEmpty(ImageBuffer& image) {
  image.pixels = {};
  image.palette = 0;
}

int32_t ImageBlockBytes(uint16_t width, uint16_t height) {
  // Signed sizes: 320 x 200 gives 64000, 256 x 256 is cut from 65536 to 65534, and 65535 x 10
  // gives -10.
  int32_t size = int32_t(int16_t(width)) * int32_t(int16_t(height));
  return size > kMaxImageBytes ? kMaxImageBytes : size;
}

namespace {

bool AllocPixelBlock(ImageBuffer& image, uint16_t width, uint16_t height) {
  if (!IsEmpty(image)) FatalError(kInternalError);
  int32_t size = ImageBlockBytes(width, height);
  // A negative size is a huge request as DOS sees it: the allocation fails.
  FarPtr block = size < 0 ? FarPtr{} : dos::FarAlloc(uint32_t(size));
  if (block.seg == 0) return false;
  image.pixels = block;
  return true;
}

}  // namespace

int AllocImagePixels(ImageBuffer& image, uint16_t width, uint16_t height) {
  if (!AllocPixelBlock(image, width, height)) return 0;
  // FreeImage releases any nonzero palette, so a stale offset must not remain here.
  image.palette = 0;
  image.width = width;
  image.height = height;
  return 1;
}

int AllocImage(ImageBuffer& image, uint16_t width, uint16_t height) {
  if (!AllocPixelBlock(image, width, height)) return 0;
  image.palette = dos::NearAlloc(kPaletteBytes);
  if (image.palette == 0) return 0;
  image.width = width;
  image.height = height;
  return 1;
}

// Each part is tested and cleared on its own, so a half-allocated record or a second call works.
void FreeImage(ImageBuffer& image) {
  if (image.pixels.seg != 0) {
    dos::FarFree(image.pixels);
    image.pixels = {};
  }
  if (image.palette != 0) {
    dos::NearFree(image.palette);
    image.palette = 0;
  }
}

uint8_t* PaletteBytes(const ImageBuffer& image) {
  return dos::HostPtr(image.palette);
}

}  // namespace demo
