// The ShadeTable turns a texture colour and a light level into the palette index
// drawn: 128 rows of 256 entries, row = light level, column = texture colour.
// One table at a time, loaded by the torus scene for its run.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kShadeLevels = 128;
constexpr int kShadeColours = 256;
constexpr uint16_t kShadeTableBytes = kShadeLevels * kShadeColours;

// Host view of the loaded table; null while none is loaded.
extern const uint8_t* ShadeTable;

// The file's byte k is the entry of position k + 4; positions 0 .. 3 (level 0,
// like every level-0 entry) take byte 0. Bytes past the end of a short file
// count as 255. "Error interno" when a table is already loaded or the file
// cannot be opened, "No hay memoria suficiente" when the table cannot be had.
void LoadShadeTable(const char* name);
void FreeShadeTable();

}  // namespace demo
