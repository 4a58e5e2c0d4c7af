// How the real clock lets the host's time pass while the machine has nothing
// to do: the host thread sleeps, it never spins.
#pragma once

#include "machine/clock.h"

namespace tovek {

void SleepFor(Nanos span);

}  // namespace tovek
