// The 8 x 16 text-mode font, read from a Linux console font (PSF 1 or 2,
// optionally gzipped) and ordered by the PC's character codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tovek {

constexpr const char* kDefaultConsoleFont = "/usr/share/consolefonts/default8x16.psf.gz";

struct ConsoleFont {
  // Row bitmaps, most significant bit leftmost, 16 rows per character code.
  std::array<uint8_t, 256 * 16> rows{};
};

// nullopt with `error` set when the file is missing, damaged or not 8 x 16.
std::optional<ConsoleFont> LoadConsoleFont(const std::string& path, std::string& error);
// A font from bytes already decompressed.
std::optional<ConsoleFont> ParseConsoleFont(const std::string& data, std::string& error);

}  // namespace tovek
