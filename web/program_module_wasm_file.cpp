// What a file in drive C: must be before the module loader hands it to dlopen
// in the browser: a regular file holding a WebAssembly side module (the dylink
// section first) whose every section lies inside the file. A cut or damaged
// module is refused here with its reason, as the ELF check does natively.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/program_module_file.h"

namespace tovek {
namespace {

// Far beyond the programs' size; a larger file is not one of them.
constexpr uint64_t kMaxModuleBytes = 64u << 20;

bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// An unsigned LEB128 number of at most 32 bits at `at`; false when it runs past
// `end` or is longer than five bytes.
bool ReadLeb(const std::vector<uint8_t>& bytes, size_t& at, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (at >= bytes.size()) return false;
    uint8_t b = bytes[at++];
    value |= uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return value <= UINT32_MAX;
  }
  return false;
}

bool ReadWhole(int fd, size_t size, std::vector<uint8_t>& bytes) {
  bytes.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, bytes.data() + done, size - done);
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

}  // namespace

bool CheckProgramModuleFile(const std::string& hostPath, std::string* why) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refuse(why, "cannot be opened");
  struct stat info {};
  std::vector<uint8_t> bytes;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bool small = regular && uint64_t(info.st_size) <= kMaxModuleBytes;
  bool read = small && ReadWhole(fd, size_t(info.st_size), bytes);
  close(fd);
  if (!regular) return Refuse(why, "not a regular file");
  if (!small) return Refuse(why, "too large for a program module");
  if (!read) return Refuse(why, "cannot be read");

  static constexpr uint8_t kMagic[8] = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return Refuse(why, "not a WebAssembly module");
  size_t at = sizeof kMagic;
  bool first = true;
  while (at < bytes.size()) {
    uint8_t id = bytes[at++];
    uint64_t size = 0;
    if (!ReadLeb(bytes, at, size) || size > bytes.size() - at)
      return Refuse(why, "cut short: a section ends past the end of the file");
    if (first) {
      // A side module says so in a custom section ahead of all others.
      size_t nameAt = at;
      uint64_t nameSize = 0;
      bool named = id == 0 && ReadLeb(bytes, nameAt, nameSize) && nameSize <= at + size - nameAt;
      std::string name =
          named ? std::string(bytes.begin() + long(nameAt), bytes.begin() + long(nameAt + nameSize))
                : "";
      if (name != "dylink" && name != "dylink.0") return Refuse(why, "not a side module");
      first = false;
    }
    at += size_t(size);
  }
  if (first) return Refuse(why, "not a side module");
  return true;
}

}  // namespace tovek
