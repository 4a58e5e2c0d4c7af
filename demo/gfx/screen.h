// VGA mode 13h and the drawing target: 320 x 200 pixels, one byte each, rows of
// 320 bytes with no gap. Video memory, the FrameBuffer and the pictures share
// that layout, so an offset means the same pixel in all of them.
//
// The rule for drawing code: draw into the FrameBuffer, or any block of your own,
// through a host pointer (dos::HostPtr) at full speed; reach the screen only
// through the bus (PresentFrame, PresentRect, the fills, WriteByte, RepMovs,
// RepStos). Video memory at A000h and B800h is refused to host pointers with a
// machine fault, because only bus cycles are timed and metered by the card, and
// that metering is what paces a scene at the refresh rate as on the PC.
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

}  // namespace demo
