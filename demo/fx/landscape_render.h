// The landscape drawn front to back. Each frame walks 55 rows of terrain
// samples across a 90-degree view, nearest first; consecutive samples of a row
// are joined by segments, and every screen column remembers the lowest row it
// has left unpainted, so nearer ground hides farther ground without sorting.
// Colours blend along each segment and up each column span. Heights below the
// water level are drawn as a flat surface; what stays unpainted is sky.
//
// Colours are palette indices: sky by screen row (0 at the top), water 0-127
// (lighter with depth), land 128-255 (brighter for high, near, lit faces).
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"
#include "demo/runtime/second_core.h"

namespace demo {

constexpr int16_t kWaterLevel = 47;
constexpr int16_t kHorizonRow = 30;
constexpr int16_t kDepthRows = 55;
constexpr int16_t kLowestRow = 199;
constexpr uint16_t kColumnTableBytes = 320 * sizeof(int32_t);

// The scene's terrain and its two column tables of 320 signed 32-bit entries.
struct Landscape {
  ImageBuffer map;
  // Per screen column, the lowest row still unpainted: rows below it are
  // painted, it and the rows above are not. 199 before every frame.
  FarPtr columnTop;
  // Per screen column, the colour at its current top; kept from frame to frame,
  // so each column's lowest span blends on from where the last frame left it.
  FarPtr columnColour;
  int16_t cameraHeight = 0;
};

// What the segments of one frame share: where they paint, and the previous
// point (x, y) with its colour, where the next segment starts.
struct TerrainPen {
  uint8_t* pixels;
  int32_t* columnTop;
  int32_t* columnColour;
  int16_t x = 0;
  int16_t y = 0;
  int16_t colour = 0;
};

TerrainPen PenFor(const Landscape& land, FarPtr pixels);

// Every ColumnTop entry 199.
void ResetColumnTops(const Landscape& land);

// From the previous point to (x1, y1) with colours blended from the previous
// colour to c1, in 16.16 fixed point; each column crossed above its top paints
// the span up to the segment in 8.8 steps from its ColumnColour to the
// segment's colour. A segment wholly off the screen's left or right leaves the
// previous point where it was; one of no width paints nothing.
void DrawTerrainSegment(TerrainPen& pen, int16_t x1, int16_t y1, int16_t c1);
// The same segment with only columns first .. end - 1 crossed: the pen moves
// on as for the whole screen, so a frame's columns may be drawn in parts.
void DrawTerrainSegment(TerrainPen& pen, int16_t x1, int16_t y1, int16_t c1, int16_t first,
                        int16_t end);

// Rows 0 .. ColumnTop of every column, each in the colour of its row number.
void PaintSky(const TerrainPen& pen);

// One frame into the given 320 x 200 block, from camera cell (x, y) looking
// along heading (0 .. 511): the terrain, then the sky. The screen's columns
// depend on nothing but the segments crossing them, so the frame's halves are
// drawn on two cores where the host offers them, with the same pixels.
void DrawLandscape(const Landscape& land, FarPtr pixels, int16_t x, int16_t y, uint16_t heading);
void DrawLandscape(const Landscape& land, FarPtr pixels, int16_t x, int16_t y, uint16_t heading,
                   SecondCore& cores);
// The frame's terrain and sky in columns first .. end - 1 only, exactly as the
// whole frame paints them there; every sample is still walked, since each
// segment's colour depends on the row where the one before it ended.
void DrawLandscapeColumns(const Landscape& land, FarPtr pixels, int16_t x, int16_t y,
                          uint16_t heading, int16_t first, int16_t end);
// DrawLandscape into the FrameBuffer, then PresentFrame.
void RenderLandscape(const Landscape& land, int16_t x, int16_t y, uint16_t heading);

}  // namespace demo
