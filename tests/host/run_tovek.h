// Runs the built `tovek` as a user would, with its output captured.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tovek::test {

struct TovekRun {
  int status = -1;
  std::string out, err;
  bool killedAtBound = false;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the built `tovek` with `args`, its input on /dev/null and its output
// and error into the files named; `env` entries ("NAME=value") are added to
// this process's environment. The pid, or -1.
inline pid_t StartTovek(const std::vector<std::string>& args, const std::string& outPath,
                        const std::string& errPath, const std::vector<std::string>& env = {},
                        const std::string& cwd = "") {
  std::string exe = std::string(TOVEK_BINARY_DIR) + "/tovek";
  std::vector<std::string> argv = {exe};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.push_back(*e);
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> cenv;
  for (auto& e : envStrings) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, cargs.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// With `interrupt`, that signal is sent as soon as the program has written
// something. With `hostBoundSeconds`, a run still going after that long is
// killed and reported with `killedAtBound`.
inline TovekRun RunTovek(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}, const std::string& cwd = "",
                         int interrupt = 0, double hostBoundSeconds = 0) {
  auto dir = std::filesystem::temp_directory_path() /
             ("tovek-run-" + std::to_string(getpid()) + "-" + std::to_string(rand()));
  std::filesystem::create_directories(dir);
  std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
  TovekRun run;
  if (pid_t pid = StartTovek(args, outPath, errPath, env, cwd); pid > 0) {
    int status = 0;
    bool reaped = false;
    for (int i = 0; interrupt != 0 && i < 2000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        break;
      }
      std::error_code ec;
      if (std::filesystem::file_size(outPath, ec) > 0 && !ec) {
        kill(pid, interrupt);
        break;
      }
      usleep(5000);
    }
    if (!reaped && hostBoundSeconds > 0) {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::duration<double>(hostBoundSeconds);
      while (!reaped && std::chrono::steady_clock::now() < deadline) {
        reaped = waitpid(pid, &status, WNOHANG) == pid;
        if (!reaped) usleep(10000);
      }
      if (!reaped) {
        kill(pid, SIGKILL);
        run.killedAtBound = true;
      }
    }
    if (!reaped) waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  std::filesystem::remove_all(dir);
  return run;
}

inline std::string TestDist() {
  return TOVEK_TEST_DIST_DIR;
}

}  // namespace tovek::test
