/*
 * Checks that an output file gets its final name only when it is complete. Create picks a path to
 * write to, the test writes there itself, and Commit moves the result to the wanted name, while
 * Abandon or destruction without a commit removes it. The fixture gives each test an empty folder
 * and lists what is left in it. Links and fifos are the special cases: a link stays in place, and
 * a fifo is written directly.
 */
#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tovek-out-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string At(const char* name) { return (dir_ / name).string(); }
  // Includes hidden files, so a part file left behind shows up in the comparison. Sorted because a
  // directory is listed in no fixed order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text can be read back
    // on the next line.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  std::filesystem::path dir_;
};

TEST_F(OutputFileTest, ThePartNameIsHiddenUniqueAndKeepsTheExtensionLast) {
  const std::string pid = std::to_string(getpid());
  // The name is built from a dot, the stem, the process id and the given number, and stays in the
  // target's folder.
  EXPECT_EQ(PartFileName("dl/run.mp4", 1), "dl/.run.tovek-part-" + pid + "-1.mp4");
  EXPECT_EQ(PartFileName("t.json", 7), ".t.tovek-part-" + pid + "-7.json");
  EXPECT_EQ(PartFileName("/a/b/noext", 2), "/a/b/.noext.tovek-part-" + pid + "-2");
}

TEST_F(OutputFileTest, NothingHasTheFinalNameUntilCommitAndAnEarlierFileSurvivesAnAbandon) {
  Write(At("run.json"), "earlier");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Create(At("run.json"), error)) << error;
    EXPECT_NE(out.writingPath(), At("run.json"));
    Write(out.writingPath(), "new");
    EXPECT_EQ(test::Slurp(At("run.json")), "earlier");
    out.Abandon();
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"run.json"});
  EXPECT_EQ(test::Slurp(At("run.json")), "earlier");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Create(At("run.json"), error)) << error;
    Write(out.writingPath(), "new");
    ASSERT_TRUE(out.Commit(error)) << error;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"run.json"});
  EXPECT_EQ(test::Slurp(At("run.json")), "new");
  // Dropped without a commit, it leaves nothing.
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Create(At("other.json"), error));
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"run.json"});
}

TEST_F(OutputFileTest, TwoWritersOfOneNameNeverShareAPartFile) {
  OutputFile a, b;
  std::string error;
  ASSERT_TRUE(a.Create(At("o.mp4"), error)) << error;
  // Both writers have the same process id and target, so the number in the part name has to tell
  // them apart.
  ASSERT_TRUE(b.Create(At("o.mp4"), error)) << error;
  EXPECT_NE(a.writingPath(), b.writingPath());
  Write(a.writingPath(), "a");
  Write(b.writingPath(), "b");
  ASSERT_TRUE(a.Commit(error)) << error;
  ASSERT_TRUE(b.Commit(error)) << error;
  // The last complete one is the file; each was whole.
  EXPECT_EQ(test::Slurp(At("o.mp4")), "b");
  EXPECT_EQ(Names(), std::vector<std::string>{"o.mp4"});
}

TEST_F(OutputFileTest, ALinkIsWrittenThroughAndAFifoAsItIs) {
  Write(At("target.json"), "earlier");
  std::filesystem::create_symlink("target.json", dir_ / "link.json");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Create(At("link.json"), error)) << error;
    Write(out.writingPath(), "new");
    ASSERT_TRUE(out.Commit(error)) << error;
  }
  // The commit must replace the file the link points to; renaming over the link itself would turn
  // it into a plain file and leave the target old.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(test::Slurp(At("target.json")), "new");

  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Create(At("fifo"), error)) << error;
  EXPECT_EQ(out.writingPath(), At("fifo"));
  std::string read;
  // Opening a fifo for writing waits until someone opens it for reading, so the reader needs its
  // own thread, started before the write.
  std::thread reader([&] { read = test::Slurp(At("fifo")); });
  Write(out.writingPath(), "streamed");
  reader.join();
  EXPECT_EQ(read, "streamed");
  EXPECT_TRUE(out.Commit(error));
}

TEST_F(OutputFileTest, AFolderThatCannotBeWrittenInIsSaidAtCreate) {
  OutputFile out;
  std::string error;
  // The failure comes from Create, before there is output to lose, and names the wanted path, not
  // the part file.
  EXPECT_FALSE(out.Create(At("missing/run.json"), error));
  EXPECT_EQ(error, At("missing/run.json") + ": No such file or directory");
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace tovek
