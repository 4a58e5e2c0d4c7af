#include "host/stop_on_signal.h"

#include <signal.h>

#include <atomic>

#include "machine/faults.h"

namespace tovek {
namespace {

std::atomic<int> received{0};

void OnSignal(int signal) {
  // A second one ends the process at once, as the user expects of Ctrl+C.
  if (received.exchange(signal) != 0) {
    ::signal(signal, SIG_DFL);
    raise(signal);
  }
}

}  // namespace

StopOnSignal::StopOnSignal() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopOnSignal::Received() {
  return received.load();
}

void StopOnSignal::ServiceHost(Keyboard&) {
  if (int signal = received.load()) throw PowerOff{128 + signal};
}

}  // namespace tovek
