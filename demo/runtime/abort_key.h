// Esc, the one key the demo program honours. Only the scene loops poll it.
#pragma once

#include <cstdint>

namespace demo {

// 1 once Esc was read; never cleared.
extern uint16_t AbortRequested;

// Reads at most one waiting character (so a burst of keys drains one per frame);
// Esc sets AbortRequested, anything else is dropped. Returns AbortRequested.
uint16_t PollAbortKey();

}  // namespace demo
