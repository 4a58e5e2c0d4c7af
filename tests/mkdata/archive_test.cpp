/*
 * Checks the archive and its directory against the data files they were built from, then the
 * limits on names and counts, and last the directory written out as C++ source. The directory is a
 * 6-byte head and 32 entries of 20 bytes: 12 for the name, 4 for the offset and 4 for the size.
 */
#include "tools/mkdata/archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/mkdata/data_set_fixture.h"

namespace mkdata {
namespace {

// The top byte is made unsigned before its shift, since as an int a value of 128 or more would
// reach the sign bit.
uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(Archive, DirectoryListsTheDataFilesBackToBack) {
  const DataSet& set = BuiltDataSet();
  const Bytes& dir = set.directory;
  const Bytes& archive = DataFile("TOVEK.DAT");
  // 6 + 32 * 20 = 646, whatever the number of files, because unused entries are stored as zeros.
  ASSERT_EQ(dir.size(), 646u);
  EXPECT_EQ(std::memcmp(dir.data(), "D**X", 4), 0);
  ASSERT_EQ(dir[4] | dir[5] << 8, 24);
  uint32_t expected_offset = 0;
  for (size_t i = 0; i < 32; ++i) {
    const size_t entry = 6 + 20 * i;
    if (i >= 24) {
      for (size_t k = 0; k < 20; ++k) EXPECT_EQ(dir[entry + k], 0) << "unused entry " << i;
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "T%02zu.DAT", i);
    EXPECT_EQ(std::memcmp(dir.data() + entry, name, 7), 0) << i;
    for (size_t k = 7; k < 12; ++k) EXPECT_EQ(dir[entry + k], 0);
    const uint32_t offset = U32(dir, entry + 12), size = U32(dir, entry + 16);
    EXPECT_EQ(offset, expected_offset) << i;
    const Bytes& file = set.data_files[i].bytes;
    ASSERT_EQ(size, file.size());
    ASSERT_LE(offset + size, archive.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), archive.begin() + offset)) << i;
    // Each file must start where the one before it ended, so the final sum has to equal the
    // archive's size.
    expected_offset += size;
  }
  EXPECT_EQ(expected_offset, archive.size());
}

TEST(Archive, RefusesWhatTheDirectoryCannotHold) {
  EXPECT_THROW(BuildArchive(std::vector<StoredFile>(33, {"a.dat", {}})), std::invalid_argument);
  // "abcdefgh.ijk" has twelve characters and would fill the name field without its NUL.
  for (const char* name :
       {"", "toolongname.dat", "t00.data", "dir/t00.dat", "a.b.c", ".dat", "abcdefgh.ijk"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(BuildArchive({{name, {1}}}), std::invalid_argument);
  }
  // Eleven characters leave room for the NUL that ends every name.
  EXPECT_NO_THROW(BuildArchive({{"abcdefg.ijk", {1}}}));
}

TEST(Archive, HeaderDeclaresEveryDirectoryByte) {
  const Bytes dir = BuildArchive({{"x.dat", {1, 2, 3}}}).directory;
  const std::string header = ArchiveDirectoryHeader(dir);
  EXPECT_NE(header.find("namespace tovek::data"), std::string::npos);
  EXPECT_NE(header.find("kArchiveDirectory[646] = {"), std::string::npos);
  // The magic, a count of 1 as a 16-bit word, then "X.DAT" and its NUL: the name given in lower
  // case is stored in capitals.
  EXPECT_NE(header.find("68, 42, 42, 88, 1, 0, 88, 46, 68, 65, 84, 0,"), std::string::npos);
  size_t commas = 0;
  for (char c : header) commas += c == ',';
  EXPECT_EQ(commas, 646u);
}

}  // namespace
}  // namespace mkdata
