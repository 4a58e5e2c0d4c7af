// The real-mode address space: 1 MiB plus the 64 KiB that segment arithmetic can
// reach above it, so that every seg:off names a byte of the arena, and 64 KiB
// more, so that a host pointer to any seg:off stays inside the arena for the
// 64 KiB that the bus promises.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/bus.h"

namespace tovek {

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000 + 0x10000 + 0x10000;
  static constexpr uint16_t kGraphicsSegment = 0xA000;
  static constexpr uint16_t kTextSegment = 0xB800;

  Memory() : bytes_(kSize, 0) {}

  uint8_t* At(uint32_t linear) { return bytes_.data() + (linear % kSize); }
  uint8_t* At(uint16_t seg, uint16_t off) { return At(LinearAddress(seg, off)); }
  const uint8_t* At(uint32_t linear) const { return bytes_.data() + (linear % kSize); }

  uint8_t Byte(uint32_t linear) const { return *At(linear); }
  uint16_t Word(uint32_t linear) const { return uint16_t(Byte(linear) | (Byte(linear + 1) << 8)); }
  uint32_t Dword(uint32_t linear) const {
    return Word(linear) | (uint32_t(Word(linear + 2)) << 16);
  }
  void SetByte(uint32_t linear, uint8_t v) { *At(linear) = v; }
  void SetWord(uint32_t linear, uint16_t v) {
    SetByte(linear, uint8_t(v));
    SetByte(linear + 1, uint8_t(v >> 8));
  }
  void SetDword(uint32_t linear, uint32_t v) {
    // Every seg:off lies far enough below the arena's end for its four bytes
    // to be stored at once; only a linear address past that wraps byte by byte.
    if (linear <= kSize - 4) {
      uint8_t* p = bytes_.data() + linear;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      p[3] = uint8_t(v >> 24);
      return;
    }
    SetWord(linear, uint16_t(v));
    SetWord(linear + 2, uint16_t(v >> 16));
  }

  // Copies within bounds of the arena; addresses past its end are dropped.
  void Read(uint32_t linear, void* dst, uint32_t n) const;
  void Write(uint32_t linear, const void* src, uint32_t n);

  FarPtr Vector(uint8_t n) const { return {Word(n * 4u + 2), Word(n * 4u)}; }
  void SetVector(uint8_t n, FarPtr p) {
    SetWord(n * 4u, p.off);
    SetWord(n * 4u + 2, p.seg);
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tovek
