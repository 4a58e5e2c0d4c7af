/*
 * Relays the machine's console text until a video mode is set, and after the run prints the final
 * text screen and a line for each failed child program. Attach comes before the run and Conclude
 * after it, since the hooks fill modeSet_ and exits_ for Conclude. The hooks hold this, so the
 * Terminal must outlive their use.
 */
#include "host/terminal.h"

#include <unistd.h>

#include "host/cp437.h"
#include "host/progress_line.h"
#include "host/text_screen.h"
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

void Terminal::Conclude(const VideoFrame& screen, bool noScreen, bool topLevelEnded) {
  EndProgressLine();
  // Without a mode set the text was relayed already, and the screen would repeat it.
  if (modeSet_ && screen.mode == VideoMode::kText && !noScreen) {
    std::fputs(RenderTextScreen(screen, isatty(fileno(out_))).c_str(), out_);
  }
  std::fflush(out_);
  // The started program's exit is the last: three exits with topLevelEnded leave two children.
  size_t children = exits_.size() - (topLevelEnded && !exits_.empty() ? 1 : 0);
  for (size_t i = 0; i < children; ++i) {
    const ProgramExit& e = exits_[i];
    if (e.code != 0 && !e.lastLine.empty())
      std::fprintf(err_, "%s\n", FailedProgramLine(e).c_str());
  }
  std::fflush(err_);
}

}  // namespace tovek
