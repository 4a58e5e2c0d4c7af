#include "host/recorder/part_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>

extern char** environ;

namespace tovek {
namespace {

// How many host cores a program may use for its own work.
constexpr const char* kProgramCores = "TOVEK_PROGRAM_CORES=";

}  // namespace

bool PartRun::Start(std::vector<std::string> argv, const std::string& errPath) {
  errPath_ = errPath;
  int requests[2], reports[2];
  if (pipe2(requests, O_CLOEXEC) != 0) return false;
  if (pipe2(reports, O_CLOEXEC) != 0) {
    close(requests[0]);
    close(requests[1]);
    return false;
  }
  // The child's ends well above the places they take in the child, so that
  // neither is overwritten there before it is moved.
  auto high = [](int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
  };
  requests[0] = high(requests[0]);
  reports[1] = high(reports[1]);
  requests_ = requests[1];
  reports_ = reports[0];
  fcntl(reports_, F_SETFL, O_NONBLOCK);
  // After --segment and its value, which it adds to.
  argv.insert(argv.begin() + 3, {"--segment-control", std::to_string(kChildRequests) + ":" +
                                                          std::to_string(kChildReports)});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, requests[0], kChildRequests);
  posix_spawn_file_actions_adddup2(&actions, reports[1], kChildReports);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A group of its own, with its encoder: Ctrl+C reaches this run alone,
  // which then ends the parts' runs and their encoders together.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // Every core has a part's encoder already: the programs keep their work on
  // the machine's thread.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with(kProgramCores)) env.push_back(*e);
  }
  std::string oneCore = std::string(kProgramCores) + "1";
  env.push_back(oneCore.data());
  env.push_back(nullptr);
  const int status = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(requests[0]);
  close(reports[1]);
  if (status != 0) {
    pid_ = -1;
    ClosePipes();
    errno = status;
  }
  return status == 0;
}

void PartRun::Kill() {
  if (pid_ > 0) kill(-pid_, SIGKILL);
}

void PartRun::AskToEndAt(Nanos time) {
  // A part that has ended, or is about to, keeps the end it had.
  if (requests_ < 0) return;
  const int64_t asked = time;
  ssize_t ignored = write(requests_, &asked, sizeof asked);
  (void)ignored;
}

std::vector<SegmentReport> PartRun::Reports() {
  std::vector<SegmentReport> reports;
  SegmentReport report;
  while (reports_ >= 0 && read(reports_, &report, sizeof report) == ssize_t(sizeof report)) {
    reports.push_back(report);
  }
  return reports;
}

bool PartRun::Ended(int status) {
  pid_ = -1;
  ClosePipes();
  if (WIFEXITED(status) && WEXITSTATUS(status) == kEndStatus) return true;
  why_ = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                             : "exit status " + std::to_string(WEXITSTATUS(status));
  // Its last message says what went wrong.
  std::ifstream err(errPath_);
  for (std::string line; std::getline(err, line);) {
    if (!line.empty()) why_ += ": " + line;
  }
  return false;
}

void PartRun::ClosePipes() {
  for (int* fd : {&requests_, &reports_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace tovek
