// SPIN.EXE: writes one line, then loops in its own code for ever without a bus
// call, as a program whose handler jumps to itself does.
#include "doslib/console.h"

namespace {

volatile unsigned long turns = 0;

int Main() {
  dos::WriteText("spinning\r\n");
  for (;;) turns = turns + 1;
}

}  // namespace

TOVEK_DOS_PROGRAM(Main, 0x100, 0x800, 0, 0)
