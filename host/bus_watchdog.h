// A program stuck in its own code makes no bus calls, so nothing of the
// machine (the time limit, the user's Ctrl+C, the window's close) reaches it
// again. The watchdog runs the machine on a thread of its own and, when no bus
// call has begun for a while of host time, ends the wait with a machine fault
// that names the program. The stuck thread cannot be stopped: it is held at
// its next bus call, if it ever makes one, and the process must then end
// without taking the machine apart under it (Machine::held).
#pragma once

#include <chrono>
#include <functional>

namespace tovek {

class Machine;

constexpr std::chrono::milliseconds kUnansweredProgramTimeout{10'000};

// Runs `run` on a thread of its own and returns what it returns, or throws
// what it throws; throws MachineFault("no bus cycle for 10 s: the program
// stopped answering in TOVEK.OVL") when `machine` makes no bus call for
// `timeout` while not serving the host.
int RunWatched(Machine& machine, const std::function<int()>& run,
               std::chrono::milliseconds timeout = kUnansweredProgramTimeout);

}  // namespace tovek
