/*
 * Bulk copies that stop at the arena's end, where the single-byte accessors wrap: a read fills the
 * rest with 0xFF, a write drops it.
 */
#include "machine/memory.h"

#include <algorithm>

namespace tovek {

void Memory::Read(uint32_t linear, void* dst, uint32_t n) const {
  auto* out = static_cast<uint8_t*>(dst);
  if (linear >= kSize) {
    std::memset(out, 0xFF, n);
    return;
  }
  // `linear` is below kSize here, so the subtraction cannot wrap.
  uint32_t inside = std::min<uint32_t>(n, kSize - linear);
  std::memcpy(out, bytes_.data() + linear, inside);
  std::memset(out + inside, 0xFF, n - inside);
}

void Memory::Write(uint32_t linear, const void* src, uint32_t n) {
  if (linear >= kSize) return;
  uint32_t inside = std::min<uint32_t>(n, kSize - linear);
  std::memcpy(bytes_.data() + linear, src, inside);
}

}  // namespace tovek
