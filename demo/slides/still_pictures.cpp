#include "demo/slides/still_pictures.h"

#include "demo/gfx/copies.h"
#include "demo/gfx/fades.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/shared_images.h"
#include "demo/runtime/milliseconds.h"

namespace demo {

namespace {

constexpr int16_t kFlashSteps = 16;
constexpr int16_t kSlideFadeSteps = 16;
// Measured under the 60 Hz frame timer, so the hold lasts about 2.85 s.
constexpr uint16_t kSlideHoldMilliseconds = 9400;
// Measured under the BIOS rate: 12 s.
constexpr uint16_t kEndHoldMilliseconds = 12000;

}  // namespace

void SlideShow() {
  char name[] = "t0X.dat";
  for (char digit = '0'; digit <= '5'; ++digit) {
    name[2] = digit;
    ImageBuffer slide;
    MarkEmpty(slide);
    ReadPcxOrEnd(slide, name);
    PresentFrame(slide.pixels);
    FadeFromWhite(PaletteBytes(slide), kFlashSteps);
    WaitMilliseconds(kSlideHoldMilliseconds);
    FadeOut(PaletteBytes(slide), kSlideFadeSteps);
    FreeImage(slide);
  }
}

void EndPicture() {
  ReadPcxOrEnd(SharedPicture, "t10.dat");
  PresentFrame(SharedPicture.pixels);
  FadeFromWhite(PaletteBytes(SharedPicture), kFlashSteps);
  // The picture stays on the screen and its lightened table in the DAC.
  FreeImage(SharedPicture);
  WaitMilliseconds(kEndHoldMilliseconds);
}

}  // namespace demo
