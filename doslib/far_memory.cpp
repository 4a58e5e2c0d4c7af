#include "doslib/far_memory.h"

#include "doslib/interrupts.h"

namespace dos {

namespace {

constexpr uint32_t kMaxParagraphs = 0xFFFF;

}  // namespace

FarPtr FarAlloc(uint32_t bytes) {
  uint32_t paragraphs = (bytes + 15) / 16;
  if (paragraphs > kMaxParagraphs) return {};
  Registers& r = regs();
  r.bx = uint16_t(paragraphs);
  if (!Int21(0x48)) return {};
  return {r.ax, 0};
}

void FarFree(FarPtr block) {
  if (block.seg == 0) return;
  Registers& r = regs();
  uint16_t es = r.es;
  r.es = block.seg;
  Int21(0x49);
  r.es = es;
}

uint32_t FarMaxAvail() {
  Registers& r = regs();
  r.bx = 0xFFFF;
  if (Int21(0x48)) {
    // DOS really had a megabyte: give it back, it was only a question.
    FarFree({r.ax, 0});
    return kMaxParagraphs * 16;
  }
  return uint32_t(r.bx) * 16;
}

}  // namespace dos
