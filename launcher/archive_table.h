// The ArchiveDirectory of TOVEK.DAT as constant data (646 bytes: "D**X", entry
// count, 32 entries of name[12], offset, size), written by the data build.
#pragma once

#include <archive_directory.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace launcher {
inline constexpr const auto& kArchiveDirectory = tovek::data::kArchiveDirectory;
}

namespace launcher {

constexpr size_t kDirectoryBytes = 646;
constexpr size_t kDirectoryEntries = 32;
constexpr size_t kEntryBytes = 20;
constexpr size_t kEntryNameBytes = 12;
constexpr uint16_t kCountOffset = 4;
constexpr uint16_t kFirstEntryOffset = 6;
static_assert(sizeof kArchiveDirectory == kDirectoryBytes);

inline const unsigned char* DirectoryBytes() {
  return std::data(kArchiveDirectory);
}

}  // namespace launcher
