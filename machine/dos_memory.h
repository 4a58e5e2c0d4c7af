// Conventional memory as DOS keeps it: a chain of memory control blocks in
// machine memory. Each block is one paragraph of header ('M', or 'Z' for the
// last; owner PSP, 0 = free; size in paragraphs; name) followed by its data.
#pragma once

#include <cstdint>

#include "machine/dos_error.h"
#include "machine/memory.h"

namespace tovek {

class DosMemory {
 public:
  static constexpr uint16_t kFirstBlock = 0x0100;
  static constexpr uint16_t kSystemOwner = 0x0008;

  // Lays out one free block from kFirstBlock up to `topSegment`.
  DosMemory(Memory& memory, uint16_t topSegment);

  struct Result {
    uint16_t error = 0;    // DOS error code, 0 on success
    uint16_t segment = 0;  // the block's data segment on success
    uint16_t largest = 0;  // with error 8: the most that could be had
  };

  Result Allocate(uint16_t paragraphs, uint16_t owner);
  uint16_t Free(uint16_t segment);
  Result Resize(uint16_t segment, uint16_t paragraphs);
  // The largest block that Allocate could give now (0 with a damaged chain).
  uint16_t LargestFree();
  // Gives every block of `owner` back; a terminating process's memory.
  void FreeOwnedBy(uint16_t owner);
  void SetOwner(uint16_t segment, uint16_t owner);
  void SetName(uint16_t segment, const char* name);
  uint16_t BlockSize(uint16_t segment) const;
  // The block whose data holds `segment`: its header's segment and owner; false
  // outside the chain, in the chain's headers, or with a damaged chain.
  bool BlockHolding(uint16_t segment, uint16_t* mcb, uint16_t* owner) const;
  uint16_t topSegment() const { return top_; }

 private:
  // Checks every header and merges runs of free blocks; false when a header is
  // damaged.
  bool Coalesce();
  // Whether `mcb` is the header of a block of the chain (0 = yes, else error).
  uint16_t FindBlock(uint16_t mcb);
  void Split(uint16_t mcb, uint16_t paragraphs);

  char Signature(uint16_t mcb) const { return char(memory_.Byte(LinearAddress(mcb, 0))); }
  uint16_t Owner(uint16_t mcb) const { return memory_.Word(LinearAddress(mcb, 1)); }
  uint16_t Size(uint16_t mcb) const { return memory_.Word(LinearAddress(mcb, 3)); }
  void Write(uint16_t mcb, char signature, uint16_t owner, uint16_t size);

  Memory& memory_;
  uint16_t top_;
};

}  // namespace tovek
