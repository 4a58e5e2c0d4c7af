// seal_music HEADER MODULE...: plays each module with libopenmpt and writes the
// header of seals for those it plays (machine/music_module_seal.h). A module it
// cannot play fails the build: the distribution ships none.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "machine/music_module_seal.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: seal_music HEADER MODULE...\n");
    return 2;
  }
  // The text is gathered in memory and reaches HEADER only after the loop, so a module that fails
  // leaves an existing header as it was. std::hex stays in force on the stream, which is why the
  // version, sizes and digests all carry a 0x prefix.
  std::ostringstream header;
  header << "// Written by seal_music: the modules libopenmpt " << std::hex << "0x"
         << openmpt::get_library_version() << " played at build time.\n"
         << "#pragma once\n\n#include \"machine/music_module_seal.h\"\n\n"
         << "namespace tovek {\n\ninline constexpr uint32_t kMusicModuleSealsLibraryVersion = 0x"
         << openmpt::get_library_version() << ";\n"
         << "inline constexpr MusicModuleSeal kMusicModuleSeals[] = {\n";
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "seal_music: cannot read %s\n", argv[i]);
      return 1;
    }
    std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    try {
      std::ostringstream log;
      // Constructing the module is the test: it throws openmpt::exception for a file it cannot
      // load. The log stream takes the library's messages, and both are dropped at the end of the
      // try block.
      openmpt::module module(file, log);
    } catch (const openmpt::exception& e) {
      std::fprintf(stderr, "seal_music: %s is not a module libopenmpt plays: %s\n", argv[i],
                   e.what());
      return 1;
    }
    header << "    {0x" << file.size() << "ull, 0x" << tovek::MusicModuleDigest(file)
           << "ull},  // " << std::filesystem::path(argv[i]).filename().string() << "\n";
  }
  header << "};\n\n}  // namespace tovek\n";
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << header.str();
  // Closing flushes the buffer, so the check below also catches a write that fails late, as on a
  // full disk.
  out.close();
  if (!out) {
    std::fprintf(stderr, "seal_music: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
