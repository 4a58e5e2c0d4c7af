/*
 * Manages the block chain directly in machine memory, finding each next header by arithmetic:
 * header segment plus size plus one. Allocate, Free and Resize first run Coalesce over the chain
 * and give up when a header is damaged. Allocate takes the first free block that fits, Resize can
 * grow into the free block behind, and both leave the surplus to Split.
 */
#include "machine/dos_memory.h"

#include <cstring>

namespace tovek {

namespace {
constexpr char kMiddle = 'M';
constexpr char kLast = 'Z';
}  // namespace

DosMemory::DosMemory(Memory& memory, uint16_t topSegment) : memory_(memory), top_(topSegment) {
  // The header takes a paragraph itself: with a top of 0xA000 the block holds 0xA000 - 0x100 - 1 =
  // 0x9EFF.
  Write(kFirstBlock, kLast, 0, uint16_t(top_ - kFirstBlock - 1));
}

void DosMemory::Write(uint16_t mcb, char signature, uint16_t owner, uint16_t size) {
  uint32_t at = LinearAddress(mcb, 0);
  memory_.SetByte(at, uint8_t(signature));
  memory_.SetWord(at + 1, owner);
  memory_.SetWord(at + 3, size);
}

bool DosMemory::Coalesce() {
  uint16_t mcb = kFirstBlock;
  for (;;) {
    char sig = Signature(mcb);
    // Kept in 32 bits so that a damaged size such as 0xFFFF cannot wrap round to a plausible
    // segment.
    uint32_t end = uint32_t(mcb) + Size(mcb) + 1;
    if ((sig != kMiddle && sig != kLast) || end > top_) return false;
    if (sig == kLast) return true;
    if (end >= top_) return false;
    uint16_t next = uint16_t(end);
    char nextSig = Signature(next);
    if ((nextSig != kMiddle && nextSig != kLast) || uint32_t(next) + Size(next) + 1 > top_)
      return false;
    if (Owner(mcb) == 0 && Owner(next) == 0) {
      // The absorbed header becomes data: free blocks of 0x10 and 0x20 merge into 0x31. Taking the
      // second signature preserves an end mark, and staying on this block lets a longer run merge
      // too.
      Write(mcb, nextSig, 0, uint16_t(Size(mcb) + 1 + Size(next)));
      continue;
    }
    mcb = next;
  }
}

bool DosMemory::BlockHolding(uint16_t segment, uint16_t* mcb, uint16_t* owner) const {
  uint32_t at = kFirstBlock;
  while (at < top_) {
    const char sig = Signature(uint16_t(at));
    if (sig != kMiddle && sig != kLast) return false;
    const uint32_t end = at + 1 + Size(uint16_t(at));
    if (segment > at && segment < end) {
      *mcb = uint16_t(at);
      *owner = Owner(uint16_t(at));
      return true;
    }
    if (sig == kLast) return false;
    at = end;
  }
  return false;
}

// The merge may swallow the header asked for, when that block is free and follows another free
// one; the answer is then kInvalidBlock.
uint16_t DosMemory::FindBlock(uint16_t mcb) {
  if (!Coalesce()) return dos_error::kArenaTrashed;
  for (uint16_t at = kFirstBlock;; at = uint16_t(at + Size(at) + 1)) {
    if (at == mcb) return 0;
    if (Signature(at) == kLast || at > mcb) return dos_error::kInvalidBlock;
  }
}

void DosMemory::Split(uint16_t mcb, uint16_t paragraphs) {
  uint16_t size = Size(mcb);
  if (size <= paragraphs) return;
  uint16_t rest = uint16_t(mcb + paragraphs + 1);
  // Written first because it inherits the old signature, which the next line replaces with 'M'.
  // Cutting 0x20 down to 0x10 leaves 0x0F free, as the new header uses one paragraph.
  Write(rest, Signature(mcb), 0, uint16_t(size - paragraphs - 1));
  Write(mcb, kMiddle, Owner(mcb), paragraphs);
}

DosMemory::Result DosMemory::Allocate(uint16_t paragraphs, uint16_t owner) {
  if (!Coalesce()) return {dos_error::kArenaTrashed, 0, 0};
  uint16_t largest = 0;
  for (uint16_t mcb = kFirstBlock;; mcb = uint16_t(mcb + Size(mcb) + 1)) {
    if (Owner(mcb) == 0) {
      if (Size(mcb) >= paragraphs) {
        Split(mcb, paragraphs);
        Write(mcb, Signature(mcb), owner, Size(mcb));
        return {0, uint16_t(mcb + 1), 0};
      }
      if (Size(mcb) > largest) largest = Size(mcb);
    }
    if (Signature(mcb) == kLast) break;
  }
  // A request for 0xFFFF paragraphs exceeds any possible block, so it comes here and just reports
  // the largest.
  return {dos_error::kNotEnoughMemory, 0, largest};
}

uint16_t DosMemory::Free(uint16_t segment) {
  uint16_t mcb = uint16_t(segment - 1);
  if (uint16_t error = FindBlock(mcb)) return error;
  Write(mcb, Signature(mcb), 0, Size(mcb));
  Coalesce();
  return 0;
}

DosMemory::Result DosMemory::Resize(uint16_t segment, uint16_t paragraphs) {
  uint16_t mcb = uint16_t(segment - 1);
  if (uint16_t error = FindBlock(mcb)) return {error, 0, 0};
  uint16_t size = Size(mcb);
  if (paragraphs <= size) {
    Split(mcb, paragraphs);
    Coalesce();
    return {0, segment, 0};
  }
  uint32_t available = size;
  uint16_t next = uint16_t(mcb + size + 1);
  // FindBlock has merged free runs, so this one neighbour is all the room there is. The signature
  // is tested first because nothing follows the last block.
  bool nextFree = Signature(mcb) == kMiddle && Owner(next) == 0;
  if (nextFree) available += 1u + Size(next);
  if (paragraphs > available) return {dos_error::kNotEnoughMemory, 0, uint16_t(available)};
  // Takes the whole neighbour, then Split returns the surplus: 0x10 plus a free 0x20 gives 0x31,
  // and growing to 0x18 leaves 0x18 free.
  Write(mcb, Signature(next), Owner(mcb), uint16_t(available));
  Split(mcb, paragraphs);
  return {0, segment, 0};
}

uint16_t DosMemory::LargestFree() {
  if (!Coalesce()) return 0;
  uint16_t largest = 0;
  for (uint16_t mcb = kFirstBlock;; mcb = uint16_t(mcb + Size(mcb) + 1)) {
    if (Owner(mcb) == 0 && Size(mcb) > largest) largest = Size(mcb);
    if (Signature(mcb) == kLast) return largest;
  }
}

void DosMemory::FreeOwnedBy(uint16_t owner) {
  if (!Coalesce()) return;
  for (uint16_t mcb = kFirstBlock;; mcb = uint16_t(mcb + Size(mcb) + 1)) {
    if (Owner(mcb) == owner) Write(mcb, Signature(mcb), 0, Size(mcb));
    if (Signature(mcb) == kLast) break;
  }
  Coalesce();
}

void DosMemory::SetOwner(uint16_t segment, uint16_t owner) {
  memory_.SetWord(LinearAddress(uint16_t(segment - 1), 1), owner);
}

void DosMemory::SetName(uint16_t segment, const char* name) {
  uint32_t at = LinearAddress(uint16_t(segment - 1), 8);
  size_t n = std::strlen(name);
  // Shorter names are padded with NULs; one of eight or more characters fills the field without a
  // terminator.
  for (uint32_t i = 0; i < 8; ++i) memory_.SetByte(at + i, i < n ? uint8_t(name[i]) : 0);
}

uint16_t DosMemory::BlockSize(uint16_t segment) const {
  return Size(uint16_t(segment - 1));
}

}  // namespace tovek
