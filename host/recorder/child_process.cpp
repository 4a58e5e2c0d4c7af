#include "host/recorder/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "host/files/leftovers.h"
#include "host/stop_on_signal.h"

extern char** environ;

namespace tovek {
namespace {

// How long a killed child may take to be gone: it holds nothing of ours.
constexpr std::chrono::seconds kKilledPatience{2};

// Waits up to `patience` for `pid` to end; true with its `status` when it did.
bool WaitFor(pid_t pid, int& status, std::chrono::milliseconds patience, bool stopOnSignal) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return true;
    if (reaped < 0 && errno != EINTR) return false;
    if (stopOnSignal && StopSignal() != 0) return false;
    if (patience != std::chrono::milliseconds::max() &&
        std::chrono::steady_clock::now() - start >= patience)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ChildProcess::~ChildProcess() {
  Kill();
  Finish();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool pipeStdin, std::string& error,
                         bool pipeFd3) {
  int fds[2] = {-1, -1};
  int extra[2] = {-1, -1};
  if ((pipeStdin && pipe2(fds, O_CLOEXEC) != 0) || (pipeFd3 && pipe2(extra, O_CLOEXEC) != 0)) {
    error = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {fds[0], fds[1], extra[0], extra[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeStdin) posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  if (pipeFd3) posix_spawn_file_actions_adddup2(&actions, extra[0], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The helper starts with every signal as a new process has it, not as
  // this one set them: a helper that ignored SIGXFSZ or SIGPIPE would take a
  // failed write for a finished one.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int status = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeStdin) close(fds[0]);
  if (pipeFd3) close(extra[0]);
  if (status != 0) {
    pid_ = -1;
    if (pipeStdin) close(fds[1]);
    if (pipeFd3) close(extra[1]);
    error = argv[0] + ": " + std::strerror(status);
    return false;
  }
  RememberHelper(pid_);
  stdin_ = pipeStdin ? fds[1] : -1;
  fd3_ = pipeFd3 ? extra[1] : -1;
  return true;
}

int ChildProcess::TakeInput(int childFd) {
  int& fd = childFd == 3 ? fd3_ : stdin_;
  const int taken = fd;
  fd = -1;
  return taken;
}

void ChildProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

bool ChildProcess::Finish(std::chrono::milliseconds patience) {
  for (int* fd : {&stdin_, &fd3_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (pid_ <= 0) return false;
  int status = 0;
  bool ended = WaitFor(pid_, status, patience, true);
  if (!ended) {
    kill(pid_, SIGKILL);
    ended = WaitFor(pid_, status, kKilledPatience, false);
  }
  ForgetHelper(pid_);
  pid_ = -1;
  if (!ended) {
    // Stuck in the kernel even after SIGKILL: it is left to the system.
    ending_ = "no end even after SIGKILL";
    return false;
  }
  if (WIFSIGNALED(status)) {
    ending_ =
        "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else {
    ending_ = "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunToCompletion(const std::vector<std::string>& argv, std::string& error) {
  ChildProcess child;
  if (!child.Start(argv, false, error)) return false;
  if (!child.Finish()) {
    error = argv[0] + " ended with " + child.ending();
    return false;
  }
  return true;
}

}  // namespace tovek
