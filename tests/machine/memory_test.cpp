/*
 * Checks that Memory stores a doubleword low byte first and reads it back whole, with addresses
 * running on across 64 KB borders and returning to 0 only past the arena's end.
 */
#include "machine/memory.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(Memory, ADoublewordStoresItsBytesInOrderAndWrapsOnlyPastTheArenasEnd) {
  struct Case {
    uint32_t linear;
    uint32_t byteAt[4];  // where bytes 11h, 22h, 33h, 44h land
  };
  constexpr uint32_t kEnd = Memory::kSize;
  const Case cases[] = {
      {0x00000, {0, 1, 2, 3}},
      {0xAFFFE, {0xAFFFE, 0xAFFFF, 0xB0000, 0xB0001}},
      {0x10FFEF, {0x10FFEF, 0x10FFF0, 0x10FFF1, 0x10FFF2}},  // FFFF:FFFF
      {kEnd - 4, {kEnd - 4, kEnd - 3, kEnd - 2, kEnd - 1}},
      {kEnd - 3, {kEnd - 3, kEnd - 2, kEnd - 1, 0}},
      {kEnd - 1, {kEnd - 1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linear);
    Memory memory;
    memory.SetDword(c.linear, 0x44332211);
    // For i = 0 to 3 the product gives 11h, 22h, 33h, 44h, the bytes of 0x44332211 from lowest to
    // highest.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(memory.Byte(c.byteAt[i]), 0x11 * (i + 1));
    EXPECT_EQ(memory.Dword(c.linear), 0x44332211u);
  }
}

}  // namespace
}  // namespace tovek
