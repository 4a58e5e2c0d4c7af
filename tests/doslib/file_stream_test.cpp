/*
 * Runs STREAMS.EXE on a virtual machine over a scratch drive C: and compares its exit code and
 * whole console output with fixed text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "machine/dos.h"
#include "machine/machine.h"

namespace tovek {
namespace {

TEST(DoslibStreams, TextModeWordsRawReadsAndTheExitChain) {
  // A writable array, since mkdtemp fills in the X's in place.
  char pattern[] = "/tmp/tovek-doslib-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::filesystem::copy_file(std::string(TOVEK_TEST_DIST_DIR) + "/STREAMS.EXE",
                             folder + "/STREAMS.EXE");
  // Past the 512-byte buffer, CR LF pairs, a lone CR, a long word, then Ctrl-Z.
  std::string text = std::string(600, 'a') + "\r\nb\rc  toolong\tx\r\n\x1Atail";
  // The temporary stream closes at the semicolon, so the bytes are on disk before the program
  // runs.
  std::ofstream(folder + "/IN.TXT", std::ios::binary) << text;
  MachineConfig config;
  config.driveC = folder;
  Machine machine(config);
  std::string out;
  machine.dos().SetConsoleSink([&](uint8_t c) { out += char(c); });
  EXPECT_EQ(machine.RunProgram("STREAMS.EXE", ""), 5);
  std::filesystem::remove_all(folder);
  // Text reading stops at Ctrl-Z and turns CR LF into one LF, while the raw count takes in all 623
  // bytes; words are cut to four characters, toolong giving tool.
  EXPECT_EQ(out, "text" + std::string(600, 'a') + "<LF>b\rc  toolong\tx<LF>\r\n" +
                     "words aaaa b c tool x\r\n" + "raw " + std::to_string(text.size()) +
                     " end 97\r\n" + "relative 98\r\n" + "far " + std::to_string(text.size()) +
                     " same\r\n" + "none error 2\r\n" + "exit first\r\nexit second\r\n");
}

}  // namespace
}  // namespace tovek
