// A helper program (ffmpeg) started with a fixed argument vector, never through
// a shell, optionally fed through a pipe on its standard input.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tovek {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is the program's full path. Its standard output is discarded.
  // With `pipeFd3`, a second pipe reaches it as file descriptor 3.
  bool Start(const std::vector<std::string>& argv, bool pipeStdin, std::string& error,
             bool pipeFd3 = false);
  // Hands the writing end of the pipe to the child's `childFd` (0 or 3) over to
  // the caller, who must close it; -1 when there is none.
  int TakeInput(int childFd);
  // Ends the child at once (its output is not wanted); Finish still waits.
  void Kill();
  // Closes the pipe and waits up to `patience` for the child to end, no longer
  // once a signal asks the run to stop; then it is killed. True when it exited
  // with status 0.
  bool Finish(std::chrono::milliseconds patience = std::chrono::milliseconds::max());
  // How the child ended, once Finish has waited for it: "exit status 3",
  // "signal 9 (Killed)", "no end after 60 s".
  const std::string& ending() const { return ending_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int fd3_ = -1;
  std::string ending_;
};

// Runs a program to its end; true when it exited with status 0.
bool RunToCompletion(const std::vector<std::string>& argv, std::string& error);

}  // namespace tovek
