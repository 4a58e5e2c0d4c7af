/*
 * Holds the shared drawing target and fill colour, sets the video mode and times the retrace by
 * polling the status port.
 */
#include "demo/gfx/screen.h"

#include "demo/runtime/kept_fresh.h"
#include "doslib/interrupts.h"

namespace demo {

FarPtr DrawSurface = kVideoMemory;
uint8_t FillColour = 255;

namespace {

KeptFresh freshDrawSurface(DrawSurface);
KeptFresh freshFillColour(FillColour);

constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

}  // namespace

void SetGraphicsMode() {
  dos::regs().ax = 0x0013;
  dos::Int(0x10);
  DrawSurface = kVideoMemory;
  FillColour = 255;
}

void SetDrawSurface(FarPtr pixels) {
  DrawSurface = pixels;
}

void WaitRetrace() {
  dos::Bus& bus = dos::bus();
  // Lets a retrace already running end first; otherwise a call made during one would return at
  // once.
  while (bus.In(kInputStatusPort) & kVerticalRetrace) {
  }
  while (!(bus.In(kInputStatusPort) & kVerticalRetrace)) {
  }
}

}  // namespace demo
