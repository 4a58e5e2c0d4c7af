/*
 * Reduces a module's bytes to one 64-bit number.
 */
#include "machine/music_module_seal.h"

namespace tovek {

uint64_t MusicModuleDigest(const std::vector<uint8_t>& file) {
  uint64_t digest = 0xCBF29CE484222325ull;
  // The product wraps at 64 bits; an empty file keeps the starting value.
  for (uint8_t byte : file) digest = (digest ^ byte) * 0x100000001B3ull;
  return digest;
}

}  // namespace tovek
