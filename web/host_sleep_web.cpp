// In the browser the machine runs in a worker of its own, which may block:
// a sleep waits on a cell of shared memory that nobody signals, so the worker
// idles as a host thread does. Without shared memory (a runtime that has no
// Atomics.wait) the sleep is skipped and the real clock simply goes on.
#include <emscripten.h>

#include "machine/host_sleep.h"

namespace tovek {

EM_JS(void, tovek_wait_ms, (double ms), {
  const cell = Module.tovekSleepCell;
  if (cell) Atomics.wait(cell, 0, 0, ms);
});

void SleepFor(Nanos span) {
  tovek_wait_ms(double(span) / 1e6);
}

}  // namespace tovek
