/*
 * Runs the machine on a second thread while the caller's thread samples its bus cycle count. A
 * changed count, a machine serving the host or a pause of the whole process starts the timeout
 * afresh. Once it has passed, the machine is held and looked at again before the program is given
 * up.
 */
#include "host/bus_watchdog.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {

namespace {

// Long enough for a bus call that had begun as the machine was held to show.
constexpr std::chrono::milliseconds kHoldGrace{100};

struct Outcome {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  int status = 0;
  std::exception_ptr error;
};

std::string Seconds(std::chrono::milliseconds t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(t.count()) / 1000.0);
  return text;
}

}  // namespace

int RunWatched(Machine& machine, const std::function<int()>& run,
               std::chrono::milliseconds timeout) {
  // Shared with the runner, which may be detached and still store its result after this function
  // has left by an exception.
  auto outcome = std::make_shared<Outcome>();
  std::thread runner([outcome, run] {
    int status = 0;
    std::exception_ptr error;
    try {
      status = run();
    } catch (...) {
      // An exception leaving the thread's function would end the process, so it is carried over to
      // the caller's thread.
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> hold(outcome->lock);
    outcome->status = status;
    outcome->error = error;
    outcome->done = true;
    outcome->ended.notify_all();
  });
  // For the default 10 s this is 250 ms, so a gap of over 1 s between looks counts as a stopped
  // process.
  const auto tick = std::min(timeout / 4, std::chrono::milliseconds(250));
  uint64_t seen = machine.busCycles();
  auto since = std::chrono::steady_clock::now();
  auto lastLook = since;
  std::unique_lock<std::mutex> wait(outcome->lock);
  while (!outcome->ended.wait_for(wait, tick, [&] { return outcome->done; })) {
    const auto now = std::chrono::steady_clock::now();
    const uint64_t cycles = machine.busCycles();
    // Woken far later than asked: the whole process was stopped (Ctrl+Z, a
    // debugger), the program with it.
    const bool processStopped = now - lastLook > 4 * tick;
    lastLook = now;
    if (cycles != seen || machine.servingHost() || processStopped) {
      seen = cycles;
      since = now;
      continue;
    }
    if (now - since < timeout) continue;
    machine.Hold();
    // The runner needs this lock to store its outcome, so it is released during the grace period.
    wait.unlock();
    std::this_thread::sleep_for(kHoldGrace);
    wait.lock();
    if (outcome->done || machine.busCycles() != seen || machine.servingHost()) {
      // It answered after all, or ended.
      machine.Resume();
      seen = machine.busCycles();
      since = std::chrono::steady_clock::now();
      continue;
    }
    // Destroying a joinable thread ends the process, so the runner is detached before the throw.
    // The machine stays held.
    runner.detach();
    const std::string program = machine.dos().RunningProgram();
    throw MachineFault("no bus cycle for " + Seconds(timeout) +
                       " s: the program stopped answering" +
                       (program.empty() ? std::string() : " in " + program));
  }
  wait.unlock();
  runner.join();
  if (outcome->error) std::rethrow_exception(outcome->error);
  return outcome->status;
}

}  // namespace tovek
