#include "demo/fx/opening_scene.h"

#include <cstring>

#include "demo/fx/draw_image.h"
#include "demo/fx/opening_map.h"
#include "demo/fx/opening_palette.h"
#include "demo/fx/opening_render.h"
#include "demo/fx/shift_table.h"
#include "demo/gfx/copies.h"
#include "demo/gfx/fades.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/music.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

constexpr int16_t kSlideRows = 200;
constexpr int16_t kRightPanelColumn = 288;
constexpr int16_t kEndCue = 0x0728;
constexpr int16_t kFadeOutSteps = 50;

// The palette as read from the file becomes the DAC's 6-bit form in place.
uint8_t* ToDacPalette(const ImageBuffer& image) {
  uint8_t* palette = PaletteBytes(image);
  for (int i = 0; i < kPaletteComponents; ++i) palette[i] = uint8_t(palette[i] >> 2);
  return palette;
}

// The left panel rises from the bottom edge and the right one comes down from
// the top, one row per retrace, over a FrameBuffer that is not cleared between
// frames; then both stand in place, not yet shown.
void SlideInPanels() {
  ImageBuffer panel;
  MarkEmpty(panel);
  ReadPcxOrEnd(panel, "t13.dat");
  WriteDac(ToDacPalette(panel));
  ClearSurface(0);
  for (int16_t i = 0; i < kSlideRows; ++i) {
    DrawImage(0, int16_t(kSlideRows - 1 - i), panel);
    DrawImage(kRightPanelColumn, int16_t(i - (kSlideRows - 1)), panel);
    WaitRetrace();
    PresentFrame(FrameBuffer.pixels);
  }
  DrawImage(0, 0, panel);
  DrawImage(kRightPanelColumn, 0, panel);
  FreeImage(panel);
}

// Checked before every frame, in this order; at the last frame neither the
// music nor the keyboard is read.
bool OpeningGoesOn(uint16_t t) {
  if (t >= kOpeningFrames) return false;
  if (int16_t(MusicPosition()) >= kEndCue) return false;
  return !PollAbortKey();
}

}  // namespace

void OpeningScene() {
  ClearSurface(0);
  SlideInPanels();

  ImageBuffer picture;
  MarkEmpty(picture);
  ReadPcxOrEnd(picture, "t14.dat");
  uint8_t* colours = ToDacPalette(picture);
  uint8_t working[kPaletteComponents];
  std::memcpy(working, colours, kPaletteComponents);
  WriteDac(colours);

  ImageBuffer map;
  MarkEmpty(map);
  BuildOpeningMap(map);

  int8_t shiftTable[kShiftTableEntries];
  OpeningSources sources =
      PictureSources(dos::HostPtr(picture.pixels), ImageBlockBytes(picture.width, picture.height));
  sources.map = dos::HostPtr(map.pixels);
  sources.shiftTable = shiftTable;
  uint8_t* surface = dos::HostPtr(DrawSurface);
  for (uint16_t t = 0; OpeningGoesOn(t); ++t) {
    if (OpeningPaletteStep(t, colours, working)) WriteDac(working);
    if (int16_t strength = OpeningDistortion(t)) BuildShiftTable(shiftTable, strength);
    RenderOpeningWindow(sources, SineTable[t], CosineTable[t], surface);
    PresentFrame(FrameBuffer.pixels);
  }

  FreeImage(picture);
  FreeImage(map);
  FadeOutScreen(kFadeOutSteps);
  ClearSurface(0);
  PresentFrame(FrameBuffer.pixels);
}

}  // namespace demo
