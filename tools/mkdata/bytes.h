// Byte strings and the little- and big-endian words the data formats use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value));
}

inline void PutU16LE(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

inline void PutU16BE(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

inline void PutU32LE(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Text of exactly `size` bytes: cut or NUL-padded.
inline void PutFixedText(Bytes& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : uint8_t{0});
}

}  // namespace mkdata
