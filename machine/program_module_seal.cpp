/*
 * Appends a sixteen-byte trailer to a module and checks a file for one. Sealing and checking share
 * one test of the trailer, so sealing a sealed module changes nothing. The checksum runs over the
 * bytes before the trailer, so a WebAssembly module gets its section header first and its checksum
 * after.
 */
#include "machine/program_module_seal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tovek {

namespace {

// "TVKSEAL" and a format number, the CRC-32, the sealed length: little-endian.
constexpr char kSealMagic[8] = {'T', 'V', 'K', 'S', 'E', 'A', 'L', '1'};
constexpr char kWasmMagic[4] = {0, 'a', 's', 'm'};
// A custom section (id 0) of one-byte size, named, whose payload ends in the
// trailer; the checksum covers this header too.
constexpr char kWasmSealName[] = "tovek.seal";

// Eight tables of the reflected polynomial: eight bytes per step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    // Entry t[s][i] is what byte i contributes once s zero bytes have followed it, which lets
    // eight lookups be combined by XOR.
    for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

uint32_t Little32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLittle32(std::string& to, uint32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(char(uint8_t(value >> (8 * i))));
}

bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// The magic and the length are compared first, so the whole module is summed only when both fit. A
// file of 1016 bytes must hold 1000 at trailer offset 12.
bool HasSeal(const uint8_t* bytes, size_t count) {
  if (count < kProgramSealBytes) return false;
  const uint8_t* seal = bytes + count - kProgramSealBytes;
  const size_t sealed = count - kProgramSealBytes;
  return std::memcmp(seal, kSealMagic, sizeof kSealMagic) == 0 && Little32(seal + 12) == sealed &&
         Little32(seal + 8) == Crc32(bytes, sealed);
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count) {
  static const CrcTables t = MakeCrcTables();
  uint32_t crc = 0xFFFFFFFFu;
  for (; count >= 8; bytes += 8, count -= 8) {
    // The first of the eight bytes has seven more after it and uses t[7]; the last has none and
    // uses t[0]. The running value is four bytes wide, so it mixes into the first four only.
    uint32_t low = crc ^ Little32(bytes);
    uint32_t high = Little32(bytes + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (; count > 0; ++bytes, --count) crc = t[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string SealProgramModule(std::string module) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(module.data());
  if (HasSeal(bytes, module.size())) return module;
  if (module.size() >= sizeof kWasmMagic &&
      std::memcmp(module.data(), kWasmMagic, sizeof kWasmMagic) == 0) {
    const size_t name = sizeof kWasmSealName - 1;
    module.push_back(0);
    // The payload is one name-length byte, ten name bytes and the sixteen of the trailer: 27,
    // below 128 and so a single LEB128 byte.
    module.push_back(char(1 + name + kProgramSealBytes));
    module.push_back(char(name));
    module.append(kWasmSealName, name);
  }
  // The appends above may have moved the string's storage, so the pointer is taken again.
  bytes = reinterpret_cast<const uint8_t*>(module.data());
  const uint32_t crc = Crc32(bytes, module.size());
  const auto sealed = uint32_t(module.size());
  module.append(kSealMagic, sizeof kSealMagic);
  PutLittle32(module, crc);
  PutLittle32(module, sealed);
  return module;
}

bool CheckProgramModuleSeal(const std::string& hostPath, std::string* why) {
  // With O_NONBLOCK a named pipe opens without waiting for a writer.
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refuse(why, "cannot be opened");
  struct stat info {};
  std::vector<uint8_t> bytes;
  bool read = fstat(fd, &info) == 0 && info.st_size >= 0;
  if (read) {
    bytes.resize(size_t(info.st_size));
    for (size_t at = 0; at < bytes.size();) {
      ssize_t got = pread(fd, bytes.data() + at, bytes.size() - at, off_t(at));
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes here mean the file has shrunk since fstat, which counts as unreadable.
      if (got <= 0) {
        read = false;
        break;
      }
      at += size_t(got);
    }
  }
  close(fd);
  if (!read) return Refuse(why, "cannot be read");
  if (bytes.size() < kProgramSealBytes ||
      std::memcmp(bytes.data() + bytes.size() - kProgramSealBytes, kSealMagic, sizeof kSealMagic) !=
          0)
    return Refuse(why, "not sealed by the build");
  if (!HasSeal(bytes.data(), bytes.size()))
    return Refuse(why, "damaged: its checksum does not match");
  return true;
}

}  // namespace tovek
