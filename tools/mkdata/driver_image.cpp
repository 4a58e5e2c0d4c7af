/*
 * Builds a driver image in memory, ending in a NUL-terminated signature, and throws if it exceeds
 * the size limit.
 */
#include "tools/mkdata/driver_image.h"

#include <stdexcept>

namespace mkdata {

Bytes MakeDriverImage(uint16_t id_base, const std::string& signature) {
  Bytes out;
  for (int n = 0; n < kDriverFunctionCount; ++n) {
    PutU8(out, 0xFE);
    PutU8(out, 0x38);
    // Base 0xFE00 gives the last stub, n = 13, id 0xFE0D.
    PutU16LE(out, id_base + n);
  }
  out.insert(out.end(), signature.begin(), signature.end());
  PutU8(out, 0);
  if (out.size() > kMaxDriverImageSize) throw std::length_error("driver image too large");
  return out;
}

}  // namespace mkdata
