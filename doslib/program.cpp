#include "doslib/program.h"

#include <stdexcept>

#include "doslib/exit.h"
#include "doslib/interrupts.h"
#include "doslib/run_time.h"

namespace dos {

namespace {

Bus* runningBus = nullptr;
uint16_t pspSegment = 0;
uint32_t dataBytes = 0;

}  // namespace

Bus& bus() {
  if (!runningBus) throw std::logic_error("doslib used outside a running program");
  return *runningBus;
}
Registers& regs() {
  return bus().regs();
}
uint16_t PspSegment() {
  return pspSegment;
}
uint16_t CodeSegment() {
  return uint16_t(pspSegment + 0x10);
}
uint16_t DataSegment() {
  return uint16_t(pspSegment + 0x10 + kCodeParagraphs);
}
uint32_t DataSize() {
  return dataBytes;
}

int RunProgram(Bus& b, int (*main)()) {
  runningBus = &b;
  Registers& r = b.regs();
  // The loader leaves DS = PSP and the stack right after the load image, so the
  // image's size and the stack's can be read off the registers.
  pspSegment = r.ds;
  uint16_t imageParagraphs = uint16_t(r.ss - CodeSegment());
  uint16_t stackParagraphs = uint16_t((uint32_t(r.sp) + 15) / 16);
  uint32_t dataParagraphs =
      imageParagraphs > kCodeParagraphs ? imageParagraphs - kCodeParagraphs : 0;
  dataBytes = dataParagraphs * 16 > 0x10000 ? 0x10000 : dataParagraphs * 16;

  // Give back to DOS everything beyond the image and the stack.
  r.es = pspSegment;
  r.bx = uint16_t(0x10 + imageParagraphs + stackParagraphs);
  Int21(0x4A);
  r.ds = DataSegment();

  ResetRunTime();
  InstallRunTimeHandlers();
  int result = main();
  Exit(uint8_t(result));
}

}  // namespace dos
