/*
 * Keeps open files in reference-counted slots and moves their bytes to and from host descriptors.
 * Add hands out a slot index, AddReference and Release adjust its count, and a count of zero frees
 * the slot for a later Add. Slots are not erased, so an index stays good while references remain.
 */
#include "machine/dos_files.h"

#include <unistd.h>

namespace tovek {

FileTable::~FileTable() {
  for (OpenFile& file : entries_)
    if (file.refCount > 0 && file.fd >= 0) close(file.fd);
}

int FileTable::Add(OpenFile file) {
  file.refCount = 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].refCount == 0) {
      entries_[i] = std::move(file);
      return int(i);
    }
  }
  if (entries_.size() >= size_t(kEntries)) {
    if (file.fd >= 0) close(file.fd);
    return -1;
  }
  // This may move the vector's storage, so a pointer from Get must not be kept across an Add.
  entries_.push_back(std::move(file));
  return int(entries_.size() - 1);
}

OpenFile* FileTable::Get(int index) {
  if (index < 0 || size_t(index) >= entries_.size() || entries_[size_t(index)].refCount == 0)
    return nullptr;
  return &entries_[size_t(index)];
}

void FileTable::AddReference(int index) {
  if (OpenFile* file = Get(index)) ++file->refCount;
}

void FileTable::Release(int index) {
  OpenFile* file = Get(index);
  if (!file) return;
  if (--file->refCount == 0 && file->fd >= 0) {
    close(file->fd);
    file->fd = -1;
  }
}

int64_t FileTable::Read(OpenFile& file, uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = pread(file.fd, out + done, count - done, off_t(file.position) + off_t(done));
    if (n < 0) return -1;
    if (n == 0) break;
    done += uint32_t(n);
  }
  // Moved only after the whole loop, so a host error leaves the position unchanged; end of file
  // gives a short count.
  file.position += done;
  return done;
}

int64_t FileTable::Write(OpenFile& file, const uint8_t* data, uint32_t count) {
  file.written = true;
  if (count == 0) return ftruncate(file.fd, off_t(file.position)) == 0 ? 0 : -1;
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(file.fd, data + done, count - done, off_t(file.position) + off_t(done));
    if (n <= 0) return -1;
    done += uint32_t(n);
  }
  file.position += done;
  return done;
}

}  // namespace tovek
