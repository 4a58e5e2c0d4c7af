/*
 * Blocks the calling thread for at least the given nanoseconds.
 */
#include "machine/host_sleep.h"

#include <chrono>
#include <thread>

namespace tovek {

void SleepFor(Nanos span) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(span));
}

}  // namespace tovek
