/*
 * Passes console text through until the first mode set, then leaves it to the final screen. The
 * hooks that Attach installs record the mode set, text held back and program exits; Conclude reads
 * these after the run and reports whether the output could be written. They hold this, so the
 * Terminal must stay in place while the machine can call them.
 */
#include "host/terminal/terminal.h"

#include <unistd.h>

#include <cerrno>

#include "host/recorder/progress_line.h"
#include "host/terminal/cp437.h"
#include "host/terminal/text_screen.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {

std::string FailedProgramLine(const Terminal::ProgramExit& exit) {
  std::string line;
  for (unsigned char c : exit.lastLine) {
    if (c == '\r' || c == '\n') continue;
    AppendUtf8(line, Cp437ToUnicode(c));
  }
  return "tovek: " + exit.program + " ended with code " + std::to_string(exit.code) + ": " + line;
}

void Terminal::Attach(Machine& machine) {
  machine.dos().SetConsoleSink([this](uint8_t c) {
    if (!modeSet_) std::fputc(c, out_);
    // Stays true once a single byte has come after the mode set.
    unrelayed_ = unrelayed_ || modeSet_;
  });
  machine.vga().SetModeObserver([this](VideoMode) {
    if (!modeSet_) std::fflush(out_);
    modeSet_ = true;
  });
  machine.SetNoticeObserver([this](const std::string& text) {
    std::fflush(out_);
    EndProgressLine();
    std::fprintf(err_, "tovek: %s\n", text.c_str());
    std::fflush(err_);
  });
  machine.dos().SetExitObserver(
      [this](const std::string& program, uint8_t code, const std::string& lastLine) {
        NoteExit({program, code, lastLine});
      });
}

int Terminal::Conclude(const VideoFrame& screen, bool noScreen, bool topLevelEnded) {
  EndProgressLine();
  const bool screenShown = modeSet_ && screen.mode == VideoMode::kText && !noScreen;
  if (screenShown) std::fputs(RenderTextScreen(screen, isatty(fileno(out_))).c_str(), out_);
  errno = 0;
  int outError = std::fflush(out_) != 0 ? errno : 0;
  // A write that failed earlier leaves only the stream's error flag, its errno long gone, so EIO
  // stands for it.
  if (outError == 0 && std::ferror(out_)) outError = EIO;
  // The started program's own last words too, when it wrote them after the
  // mode set (so they were not relayed) and no final screen shows them.
  size_t children = exits_.size() - (topLevelEnded && !exits_.empty() ? 1 : 0);
  // With two exits, the started program's last, this raises the count from 1 to 2.
  if (topLevelEnded && unrelayed_ && !screenShown) children = exits_.size();
  for (size_t i = 0; i < children; ++i) {
    const ProgramExit& e = exits_[i];
    if (e.code != 0 && !e.lastLine.empty())
      std::fprintf(err_, "%s\n", FailedProgramLine(e).c_str());
  }
  std::fflush(err_);
  return outError;
}

}  // namespace tovek
