// Reading the console font from its file, gzip-compressed as Debian ships it
// (or plain: zlib reads both).
#include <zlib.h>

#include <vector>

#include "host/console_font.h"

namespace tovek {
namespace {

constexpr size_t kMaxFontBytes = 1 << 20;

}  // namespace

std::optional<ConsoleFont> LoadConsoleFont(const std::string& path, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::string data;
  std::vector<char> chunk(16384);
  int got;
  while ((got = gzread(file, chunk.data(), unsigned(chunk.size()))) > 0) {
    data.append(chunk.data(), size_t(got));
    if (data.size() > kMaxFontBytes) break;
  }
  int status;
  gzerror(file, &status);
  gzclose(file);
  if (got < 0 || status != Z_OK || data.size() > kMaxFontBytes) {
    error = path + ": damaged or too large";
    return std::nullopt;
  }
  auto font = ParseConsoleFont(data, error);
  if (!font) error = path + ": " + error;
  return font;
}

}  // namespace tovek
