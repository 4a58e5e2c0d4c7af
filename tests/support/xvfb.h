// A virtual X server of this process's own for the window tests and benches,
// stopped with the object. `running()` is false where Xvfb is not installed
// or did not start.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tovek::test {

class Xvfb {
 public:
  // The server takes the first display no other server holds (Xvfb's own
  // -displayfd) and tells it on a pipe, so that parallel runs, or a lock left
  // by a server that was killed, never meet.
  Xvfb() {
    if (!Installed()) return;
    int told[2];
    if (pipe2(told, O_CLOEXEC) != 0) return;
    constexpr int kChildFd = 3;
    std::vector<std::string> args = {kServer,     "-displayfd", std::to_string(kChildFd),
                                     "-screen",   "0",          "1280x1024x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, told[1], kChildFd);
    if (posix_spawn(&pid_, kServer, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(told[1]);
    // The number and a newline once it listens; nothing if it fails.
    std::string number;
    pollfd ready{told[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&ready, 1, 5000) > 0 && read(told[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(told[0]);
    if (number.empty()) {
      Stop();
      return;
    }
    display_ = ":" + number;
  }
  ~Xvfb() { Stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool Installed() { return access(kServer, X_OK) == 0; }
  const std::string& display() const { return display_; }
  bool running() const { return pid_ > 0; }

 private:
  static constexpr const char* kServer = "/usr/bin/Xvfb";

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace tovek::test
