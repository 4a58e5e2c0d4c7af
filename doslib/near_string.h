// A copy of a host string as ASCIIZ in the data segment, for DOS calls that take
// a name at DS:DX; released when it goes out of scope.
#pragma once

#include <cstdint>
#include <string_view>

#include "doslib/far_memory.h"

namespace dos {

class NearString {
 public:
  explicit NearString(std::string_view text);
  ~NearString();
  NearString(const NearString&) = delete;
  NearString& operator=(const NearString&) = delete;

  // 0 when the heap had no room (DOS then sees an empty name).
  uint16_t offset() const { return offset_; }
  bool ok() const { return offset_ != 0; }

 private:
  uint16_t offset_;
};

}  // namespace dos
