// Runs one of scripts/ with the system's python3, its output and status
// captured.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tovek {

constexpr const char* kPython = "/usr/bin/python3";

struct ScriptOutput {
  int status = -1;
  std::string text;  // standard output and standard error
};

inline ScriptOutput RunScript(const std::string& script, const std::string& args) {
  std::string command =
      std::string(kPython) + " " + TOVEK_SOURCE_DIR + "/scripts/" + script + " " + args + " 2>&1";
  ScriptOutput out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.text.append(buf, n);
    out.status = WEXITSTATUS(pclose(p));
  }
  return out;
}

}  // namespace tovek
