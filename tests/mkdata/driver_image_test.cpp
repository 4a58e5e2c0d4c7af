/*
 * Checks the built driver images as tables of four-byte stubs, one per driver function, and that
 * the ids in them are the ones the machine uses.
 */
#include "tools/mkdata/driver_image.h"

#include <gtest/gtest.h>

#include "machine/native_driver_ids.h"
#include "tests/mkdata/data_set_fixture.h"

namespace mkdata {
namespace {

// The data build and the machine each declare these ids, so a change to one side alone must fail
// here.
TEST(DriverImage, UsesTheMachinesCallbackIds) {
  EXPECT_EQ(kGusDriverBase, tovek::kGusDriverBase);
  EXPECT_EQ(kSbDriverBase, tovek::kSbDriverBase);
  EXPECT_EQ(kDriverFunctionCount, tovek::kDriverFunctionCount);
}

TEST(DriverImage, EachSlotIsAStubForItsFunction) {
  for (auto [name, base] : {std::pair{"GUS.DRV", kGusDriverBase}, {"SB.DRV", kSbDriverBase}}) {
    SCOPED_TRACE(name);
    const Bytes& image = DataFile(name);
    ASSERT_GE(image.size(), 4u * kDriverFunctionCount);
    EXPECT_LE(image.size(), kMaxDriverImageSize);
    for (int n = 0; n < kDriverFunctionCount; ++n) {
      const size_t at = 4 * static_cast<size_t>(n);
      EXPECT_EQ(image[at], 0xFE);
      EXPECT_EQ(image[at + 1], 0x38);
      // The id follows the two opcode bytes, low byte first, and rises by one per slot from the
      // driver's base.
      EXPECT_EQ(image[at + 2] | image[at + 3] << 8, base + n) << "slot " << n;
    }
  }
}

TEST(DriverImage, RefusesAnImageTooLargeToLoad) {
  EXPECT_THROW(MakeDriverImage(kGusDriverBase, std::string(15000, 'x')), std::length_error);
}

}  // namespace
}  // namespace mkdata
