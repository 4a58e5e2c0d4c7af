// The system file table: every open file once, however many handles of however
// many processes refer to it. Handles that a child inherits point to the same
// entry, so they share one file position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovek {

enum class FileKind { kDisk, kConsole, kNull };

struct OpenFile {
  FileKind kind = FileKind::kDisk;
  int refCount = 0;
  int fd = -1;
  uint32_t position = 0;
  uint8_t access = 0;  // 0 read, 1 write, 2 read and write
  bool inheritable = true;
  bool written = false;
  std::string name;  // canonical DOS name

  bool CanRead() const { return access != 1; }
  bool CanWrite() const { return access != 0; }
};

class FileTable {
 public:
  static constexpr int kEntries = 100;

  FileTable() = default;
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The new entry's index with one reference, or -1 when the table is full (the
  // descriptor is then closed).
  int Add(OpenFile file);
  OpenFile* Get(int index);
  void AddReference(int index);
  // Drops one reference; the last closes the host file.
  void Release(int index);

  // At the file's position; the count of bytes moved, or -1 on a host error.
  int64_t Read(OpenFile& file, uint8_t* out, uint32_t count);
  // A count of 0 sets the file's end at its position, as DOS does.
  int64_t Write(OpenFile& file, const uint8_t* data, uint32_t count);

 private:
  std::vector<OpenFile> entries_;
};

}  // namespace tovek
