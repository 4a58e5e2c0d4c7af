/*
 * Reads a file's ELF header, then its program and section header tables, and refuses the file when
 * a range they declare runs past its actual size. A table's own bounds are checked before it is
 * read, its entries afterwards. The first failed check ends the work with its reason; the contents
 * of segments and sections are not read.
 */
#include "machine/program_module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace tovek {

namespace {

// Closes the descriptor on every return path of the check; a copy would close it a second time.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// pread may return less than asked, so the loop goes on where it stopped; the file ending before
// `bytes` are in is a failure.
bool ReadAt(int fd, void* to, size_t bytes, uint64_t at) {
  auto* out = static_cast<char*>(to);
  while (bytes > 0) {
    ssize_t got = pread(fd, out, bytes, off_t(at));
    if (got <= 0) return false;
    out += got;
    bytes -= size_t(got);
    at += uint64_t(got);
  }
  return true;
}

// start + count * size within `fileSize`, without overflow.
bool Inside(uint64_t start, uint64_t count, uint64_t size, uint64_t fileSize) {
  if (start > fileSize) return false;
  // Dividing the room left avoids a product that could wrap: with fileSize 1000, start 900 and
  // size 56, 100 / 56 allows a count of 1 and refuses 2.
  if (size != 0 && count > (fileSize - start) / size) return false;
  return true;
}

bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool CheckProgramModuleFile(const std::string& hostPath, std::string* why) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the file type is checked
  // next.
  FileDescriptor file(open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Refuse(why, "cannot be opened");
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return Refuse(why, "not a regular file");
  const uint64_t size = uint64_t(info.st_size);

  Elf64_Ehdr header{};
  if (!ReadAt(file.get(), &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_type != ET_DYN)
    return Refuse(why, "not a shared object");
  if (header.e_phentsize != sizeof(Elf64_Phdr) ||
      !Inside(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr), size))
    return Refuse(why, "program headers past the end of the file");
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!segments.empty() &&
      !ReadAt(file.get(), segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
    return Refuse(why, "program headers cannot be read");
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_NULL && !Inside(segment.p_offset, 1, segment.p_filesz, size))
      return Refuse(why, "cut short: a segment ends past the end of the file");
  }
  if (header.e_shnum != 0) {
    if (header.e_shentsize != sizeof(Elf64_Shdr) ||
        !Inside(header.e_shoff, header.e_shnum, sizeof(Elf64_Shdr), size))
      return Refuse(why, "cut short: section headers past the end of the file");
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(file.get(), sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
      return Refuse(why, "section headers cannot be read");
    for (const Elf64_Shdr& section : sections) {
      // SHT_NOBITS sections, such as .bss, take no bytes in the file, so their size may exceed it.
      if (section.sh_type != SHT_NOBITS && !Inside(section.sh_offset, 1, section.sh_size, size))
        return Refuse(why, "cut short: a section ends past the end of the file");
    }
  }
  return true;
}

}  // namespace tovek
