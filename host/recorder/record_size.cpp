/*
 * Settles the text's shape before converting it, so that std::stoi cannot throw, then tests the
 * numbers.
 */
#include "host/recorder/record_size.h"

namespace tovek {

std::optional<RecordSize> ParseRecordSize(const std::string& text) {
  const size_t x = text.find('x');
  // Each side has one to four characters.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 4 || text.size() - x > 5)
    return std::nullopt;
  if (text.find_first_not_of("0123456789x") != std::string::npos ||
      text.find('x', x + 1) != std::string::npos)
    return std::nullopt;
  const int width = std::stoi(text.substr(0, x)), height = std::stoi(text.substr(x + 1));
  if (width * 3 != height * 4 || width % 2 != 0 || height % 2 != 0) return std::nullopt;
  // The height needs no test of its own: 4:3 already holds it to 240 through 2880.
  if (width < 320 || width > 3840) return std::nullopt;
  return RecordSize{width, height};
}

}  // namespace tovek
