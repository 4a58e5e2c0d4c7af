// The data archive: stored files back to back, and the 646-byte directory the
// launcher carries as constant data ("D**X", count, 32 entries of 20 bytes).
#pragma once

#include <string>
#include <vector>

#include "tools/mkdata/bytes.h"

namespace mkdata {

struct StoredFile {
  std::string name;  // as the demo opens it, e.g. "t00.dat"
  Bytes bytes;
};

struct Archive {
  Bytes data;
  Bytes directory;  // kDirectorySize bytes
};

constexpr size_t kDirectorySize = 646;
constexpr size_t kDirectoryEntries = 32;
constexpr size_t kDirectoryNameSize = 12;

// Throws std::invalid_argument when a name is not a plain 8.3 name, when there
// are more files than entries, or when offsets would not fit 32 bits.
Archive BuildArchive(const std::vector<StoredFile>& files);

// The C++ header that declares the directory as tovek::data::kArchiveDirectory.
std::string ArchiveDirectoryHeader(const Bytes& directory);

}  // namespace mkdata
