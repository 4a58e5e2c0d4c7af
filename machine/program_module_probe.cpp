#include "machine/program_module_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "machine/bus.h"
#include "machine/program_module_probe_ahead.h"

namespace tovek {

namespace {

// Far beyond the few milliseconds a good module takes: a damaged INIT entry
// may lead into a loop.
constexpr int kProbeMilliseconds = 5000;
constexpr size_t kReasonBytes = 400;

// The loader's message names the host path first; the user knows which file.
std::string WithoutPath(std::string error, const std::string& hostPath) {
  if (error.rfind(hostPath + ": ", 0) == 0) error.erase(0, hostPath.size() + 2);
  return error;
}

// In the child: load, look up, answer through `answer`, end without running
// any of the host's exit work (its buffers, its exit handlers).
[[noreturn]] void LoadInChild(const std::string& hostPath, int answer) {
  // A crash ends the child by its signal, whatever the host (or a sanitizer
  // in it) has installed to catch one.
  for (int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(crash, SIG_DFL);
  // A probe started ahead may never be asked for its answer: it ends with the
  // host, whatever way the host ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // What a crashing loader or module prints is not for the user's terminal.
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
  }
  std::string reason;
  if (void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    auto header = reinterpret_cast<ProgramHeaderFunction>(dlsym(handle, kProgramHeaderName));
    auto entry = dlsym(handle, kProgramEntryName);
    if (!entry || !header || !header()) reason = "no program entry";
  } else {
    const char* error = dlerror();
    reason = error ? WithoutPath(error, hostPath) : "not a shared object";
  }
  reason.resize(std::min(reason.size(), kReasonBytes));
  // "+" for a module that loads, a reason for one that does not.
  std::string message = reason.empty() ? "+" : reason;
  ssize_t ignored = write(answer, message.data(), message.size());
  (void)ignored;
  _exit(0);
}

// Reads the child's answer until it closes its end or the time is up.
bool ReadAnswer(int from, std::string* answer) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeMilliseconds);
  char buffer[kReasonBytes + 1];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{from, POLLIN, 0};
    int ready = poll(&wait, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    answer->append(buffer, size_t(got));
  }
}

std::string HowTheChildEnded(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = sigdescr_np(WTERMSIG(status));
    return std::string("loading it crashes (") + (name ? name : "a signal") + ")";
  }
  return "loading it fails";
}

}  // namespace

StartedProbe StartProgramModuleProbe(const std::string& hostPath) {
  StartedProbe probe;
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    probe.failure = std::string("cannot be checked: ") + std::strerror(errno);
    return probe;
  }
  pid_t child = fork();
  if (child < 0) {
    probe.failure = std::string("cannot be checked: ") + std::strerror(errno);
    close(channel[0]);
    close(channel[1]);
    return probe;
  }
  if (child == 0) {
    close(channel[0]);
    LoadInChild(hostPath, channel[1]);
  }
  close(channel[1]);
  probe.child = child;
  probe.answer = channel[0];
  return probe;
}

bool FinishProgramModuleProbe(StartedProbe& probe, std::string* why) {
  auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (probe.child < 0) return refuse(probe.failure);
  std::string answer;
  const bool ended = ReadAnswer(probe.answer, &answer);
  close(probe.answer);
  if (!ended) kill(probe.child, SIGKILL);
  int status = 0;
  while (waitpid(probe.child, &status, 0) < 0 && errno == EINTR) {
  }
  probe.child = -1;
  if (!ended) return refuse("damaged: loading it does not end");
  if (answer == "+" && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (!answer.empty() && answer != "+") return refuse(answer);
  return refuse("damaged: " + HowTheChildEnded(status));
}

bool ProbeProgramModule(const std::string& hostPath, std::string* why) {
  if (auto ahead = TakeProgramModuleProbeAhead(hostPath))
    return FinishProgramModuleProbe(*ahead, why);
  StartedProbe probe = StartProgramModuleProbe(hostPath);
  return FinishProgramModuleProbe(probe, why);
}

}  // namespace tovek
