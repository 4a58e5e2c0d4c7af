// The terminal frontend: what the PC printed reaches the host's standard output.
// CON output is relayed byte for byte until the first video mode set; a run
// that then ends in text mode prints its final screen down to the cursor.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "machine/frontend.h"

namespace tovek {

class Machine;

class Terminal {
 public:
  struct ProgramExit {
    std::string program;
    uint8_t code;
    std::string lastLine;
  };

  explicit Terminal(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
  // Installs the console, mode, notice and exit hooks; notices go to the
  // error stream at once.
  void Attach(Machine& machine);

  // After the run: the final screen (when a mode was set and text mode is
  // showing, unless `noScreen`), then a line for each program that failed after
  // writing text. `topLevelEnded` says the last exit seen is the started
  // program's own, whose code is the host's exit status; a program that failed
  // after writing text gets its line too when no screen shows it. Returns the
  // errno of a write to the output that failed (a full disk), or 0.
  int Conclude(const VideoFrame& screen, bool noScreen, bool topLevelEnded);

  // What the exit hook records: a process that ended.
  void NoteExit(ProgramExit exit) { exits_.push_back(std::move(exit)); }

  const std::vector<ProgramExit>& exits() const { return exits_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool modeSet_ = false;
  bool unrelayed_ = false;  // text written after the mode set, not relayed
  std::vector<ProgramExit> exits_;
};

// "tovek: TOVEK.OVL ended with code 255: No hay memoria suficiente".
std::string FailedProgramLine(const Terminal::ProgramExit& exit);

}  // namespace tovek
