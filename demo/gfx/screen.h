// VGA mode 13h and the drawing target: 320 x 200 pixels, one byte each, rows of
// 320 bytes with no gap. Video memory, the FrameBuffer and the pictures share
// that layout, so an offset means the same pixel in all of them.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace demo {

using dos::FarPtr;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr uint16_t kScreenBytes = 64000;
constexpr FarPtr kVideoMemory{0xA000, 0};

// Where the fills and the polygon rasterisers draw.
extern FarPtr DrawSurface;
// The palette index that FillBytes and the flat spans store.
extern uint8_t FillColour;

// INT 10h mode 13h (the BIOS clears video memory and loads its default palette);
// the DrawSurface becomes video memory and FillColour 255.
void SetGraphicsMode();
void SetDrawSurface(FarPtr pixels);
// Returns at the start of the next vertical retrace, never inside one already
// running.
void WaitRetrace();

// The state above as a freshly loaded program has it.
void ResetScreenState();

}  // namespace demo
