// The near heap: first fit over the data segment from kHeapStart to DataSize(),
// with free neighbours merged on release. The block list is the run time's own
// bookkeeping; the blocks themselves are machine memory.
#include <cstdint>
#include <iterator>
#include <map>

#include "doslib/far_memory.h"
#include "doslib/run_time.h"

namespace dos {

namespace {

// Offset 0 stands for "no block", so the heap starts a paragraph in.
constexpr uint32_t kHeapStart = 0x10;

struct Block {
  uint32_t size;
  bool used;
};

std::map<uint32_t, Block> blocks;  // by offset, covering the heap without gaps
bool laidOut = false;

void LayOut() {
  blocks.clear();
  if (DataSize() > kHeapStart) blocks[kHeapStart] = {DataSize() - kHeapStart, false};
  laidOut = true;
}

}  // namespace

void ResetNearHeap() {
  blocks.clear();
  laidOut = false;
}

uint16_t NearAlloc(uint16_t bytes) {
  if (!laidOut) LayOut();
  // Whole paragraphs keep every block aligned for far use as seg:0.
  uint32_t size = (uint32_t(bytes ? bytes : 1) + 15) & ~uint32_t(15);
  for (auto& [offset, block] : blocks) {
    if (block.used || block.size < size) continue;
    if (block.size > size) blocks[offset + size] = {block.size - size, false};
    block = {size, true};
    return uint16_t(offset);
  }
  return 0;
}

void NearFree(uint16_t offset) {
  auto it = blocks.find(offset);
  if (it == blocks.end() || !it->second.used) return;
  it->second.used = false;
  auto next = std::next(it);
  if (next != blocks.end() && !next->second.used) {
    it->second.size += next->second.size;
    blocks.erase(next);
  }
  if (it != blocks.begin()) {
    auto previous = std::prev(it);
    if (!previous->second.used) {
      previous->second.size += it->second.size;
      blocks.erase(it);
    }
  }
}

}  // namespace dos
