#include "host/recorder/progress_line.h"

namespace tovek {
namespace {

std::FILE* openLine = nullptr;  // the stream of the open line

}  // namespace

void ShowProgressLine(const std::string& text, std::FILE* stream) {
  std::fprintf(stream, "\r%s", text.c_str());
  std::fflush(stream);
  openLine = stream;
}

void EndProgressLine() {
  if (!openLine) return;
  std::fputc('\n', openLine);
  std::fflush(openLine);
  openLine = nullptr;
}

}  // namespace tovek
