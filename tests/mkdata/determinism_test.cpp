/*
 * Guards the data build against anything that varies between runs. The set shared by the tests is
 * compared with a second one built here and with the files on disk, under the binary directory for
 * the data files and the distribution directory for the rest.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/mkdata/data_set_fixture.h"

namespace mkdata {
namespace {

// A file that cannot be opened reads as empty, so it shows up as a mismatch with any file that has
// content.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A second build in this process, and the build's own files from another
// process, must be the same bytes.
TEST(DataBuild, TwoBuildsGiveIdenticalBytes) {
  const DataSet& first = BuiltDataSet();
  // Calls the builder itself, as the fixture would only hand back the first set again.
  const DataSet second = BuildDataSet();
  ASSERT_EQ(first.data_files.size(), static_cast<size_t>(kDataFileCount));
  for (size_t i = 0; i < first.data_files.size(); ++i) {
    EXPECT_EQ(first.data_files[i].bytes, second.data_files[i].bytes) << first.data_files[i].name;
    EXPECT_EQ(ReadFile(std::string(TOVEK_BINARY_DIR) + "/data/" + first.data_files[i].name),
              first.data_files[i].bytes)
        << first.data_files[i].name;
  }
  for (size_t i = 0; i < first.distribution.size(); ++i) {
    EXPECT_EQ(first.distribution[i].bytes, second.distribution[i].bytes)
        << first.distribution[i].name;
    EXPECT_EQ(ReadFile(std::string(TOVEK_DIST_DIR) + "/" + first.distribution[i].name),
              first.distribution[i].bytes)
        << first.distribution[i].name;
  }
  EXPECT_EQ(first.directory, second.directory);
}

}  // namespace
}  // namespace mkdata
