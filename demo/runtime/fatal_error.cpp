/*
 * Switches to text mode for a message and, for fatal errors, ends the program.
 */
#include "demo/runtime/fatal_error.h"

#include "demo/runtime/frame_timer.h"
#include "doslib/console.h"
#include "doslib/exit.h"
#include "doslib/interrupts.h"

namespace demo {

void ShowTextMessage(const char* message) {
  dos::regs().ax = 0x0003;
  dos::Int(0x10);
  dos::WriteLine(message);
}

void FatalError(const char* message) {
  // Comes first so that INT 08h no longer leads into the program when it exits.
  StopFrameTimer();
  ShowTextMessage(message);
  dos::Exit(255);
}

}  // namespace demo
