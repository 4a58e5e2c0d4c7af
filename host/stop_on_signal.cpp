#include "host/stop_on_signal.h"

#include <signal.h>

#include <atomic>
#include <iterator>

#include "host/files/leftovers.h"
#include "machine/faults.h"

namespace tovek {
namespace {

std::atomic<int> received{0};

// Asked for (by the user, the session, a supervisor or a limit): stopped in
// order at the first, at once at the second.
constexpr int kRequests[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                             SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
// A fault of the process itself: nothing can be done in order.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction previousCrashAction[std::size(kCrashes)];

void EndNow(int signal) {
  RemoveLeftoversNow();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void OnRequest(int signal) {
  if (received.exchange(signal) != 0) EndNow(signal);
}

void OnCrash(int signal, siginfo_t* info, void*) {
  RemoveLeftoversNow();
  // The handler that was there before (the default, or a sanitizer's) sees
  // the fault as it would have: a fault of the code recurs on return, a sent
  // signal is sent again.
  for (size_t i = 0; i < std::size(kCrashes); ++i)
    if (kCrashes[i] == signal) sigaction(signal, &previousCrashAction[i], nullptr);
  if (info->si_code <= 0) raise(signal);
}

}  // namespace

StopOnSignal::StopOnSignal() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A write that fails says why and ends the run in order: a closed pipe
  // (a dead encoder, a reader of standard output gone) or a file over the
  // size limit is a failed write, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnRequest;
  sigemptyset(&action.sa_mask);
  for (int signal : kRequests) sigaddset(&action.sa_mask, signal);
  for (int signal : kRequests) sigaction(signal, &action, nullptr);
  struct sigaction crash {};
  crash.sa_sigaction = OnCrash;
  crash.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&crash.sa_mask);
  for (size_t i = 0; i < std::size(kCrashes); ++i)
    sigaction(kCrashes[i], &crash, &previousCrashAction[i]);
}

int StopOnSignal::Received() {
  return received.load();
}

void StopOnSignal::ServiceHost(Keyboard&) {
  if (int signal = received.load()) throw PowerOff{128 + signal};
}

int StopSignal() {
  return received.load();
}

}  // namespace tovek
