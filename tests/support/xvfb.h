// A virtual X server of this process's own for the window tests and benches,
// stopped with the object. `running()` is false where Xvfb is not installed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tovek::test {

class Xvfb {
 public:
  // Display numbers from `firstDisplay` on, one per process id, so that
  // parallel runs do not meet.
  explicit Xvfb(int firstDisplay) {
    const int number = firstDisplay + getpid() % 400;
    display_ = ":" + std::to_string(number);
    if (access(kServer, X_OK) != 0) return;
    std::vector<std::string> args = {kServer,        display_,    "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, kServer, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 100 && pid_ > 0 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }
  bool running() const { return pid_ > 0; }

 private:
  static constexpr const char* kServer = "/usr/bin/Xvfb";
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace tovek::test
