// The directory as the archive is laid out when the data build has not written
// its header yet: 24 files back to back, 507725 bytes.
#pragma once

#include <array>
#include <cstdint>

namespace launcher {

namespace fallback {

struct Entry {
  const char* name;
  uint32_t offset;
  uint32_t size;
};

// Each offset is the previous offset plus the previous size, so T02.DAT starts at 5854 + 7590 =
// 13444. Changing a size shifts every later offset.
inline constexpr Entry kEntries[] = {
    {"T00.DAT", 0, 5854},       {"T01.DAT", 5854, 7590},    {"T02.DAT", 13444, 15856},
    {"T03.DAT", 29300, 9052},   {"T04.DAT", 38352, 8633},   {"T05.DAT", 46985, 9737},
    {"T06.DAT", 56722, 20406},  {"T07.DAT", 77128, 23379},  {"T08.DAT", 100507, 26681},
    {"T09.DAT", 127188, 42441}, {"T10.DAT", 169629, 12359}, {"T11.DAT", 181988, 15650},
    {"T12.DAT", 197638, 32568}, {"T13.DAT", 230206, 4798},  {"T14.DAT", 235004, 18674},
    {"T15.DAT", 253678, 49458}, {"T16.DAT", 303136, 3297},  {"T17.DAT", 306433, 3297},
    {"T18.DAT", 309730, 2048},  {"T19.DAT", 311778, 13569}, {"T20.DAT", 325347, 37268},
    {"T21.DAT", 362615, 47714}, {"T22.DAT", 410329, 32768}, {"T23.DAT", 443097, 64628},
};

// Evaluated at compile time: 6 header bytes, then 32 slots of 20. The 8 slots past the last file
// stay zero from the initialiser.
constexpr std::array<unsigned char, 646> Build() {
  std::array<unsigned char, 646> d{};
  d[0] = 'D';
  d[1] = '*';
  d[2] = '*';
  d[3] = 'X';
  constexpr uint16_t count = sizeof kEntries / sizeof kEntries[0];
  d[4] = uint8_t(count);
  d[5] = uint8_t(count >> 8);
  for (uint16_t i = 0; i < count; ++i) {
    size_t at = 6 + size_t(i) * 20;
    // The NUL is not copied; the zeroed array supplies it, since these names fill 7 of the 12
    // bytes.
    for (size_t c = 0; kEntries[i].name[c]; ++c) d[at + c] = uint8_t(kEntries[i].name[c]);
    // Low byte first: the size 5854 (0x16DE) is stored as DE 16 00 00.
    for (int b = 0; b < 4; ++b) {
      d[at + 12 + b] = uint8_t(kEntries[i].offset >> (8 * b));
      d[at + 16 + b] = uint8_t(kEntries[i].size >> (8 * b));
    }
  }
  return d;
}

}  // namespace fallback

inline constexpr std::array<unsigned char, 646> kArchiveDirectory = fallback::Build();

}  // namespace launcher
