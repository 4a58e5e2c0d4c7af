/*
 * Holds a NUL-terminated near-heap copy of a text for its own lifetime; the offset stays 0 when
 * none was made.
 */
#include "doslib/near_string.h"

#include <cstring>

namespace dos {

NearString::NearString(std::string_view text) : offset_(0) {
  if (text.size() >= 0xFFF0) return;
  offset_ = NearAlloc(uint16_t(text.size() + 1));
  if (!offset_) return;
  uint8_t* p = HostPtr(offset_);
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
}

NearString::~NearString() {
  if (offset_) NearFree(offset_);
}

}  // namespace dos
