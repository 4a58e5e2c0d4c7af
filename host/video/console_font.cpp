/*
 * Turns a PSF console font into 16 row bytes for each of the 256 PC character codes.
 * LoadConsoleFont reads the file through zlib and hands the bytes to ParseConsoleFont, which
 * checks the header, maps Unicode characters to glyph numbers where the font has a table, then
 * copies each code's glyph by that map. A failure at either stage gives nullopt and fills `error`.
 */
#include "host/video/console_font.h"

#include <zlib.h>

#include <map>
#include <vector>

#include "host/terminal/cp437.h"

namespace tovek {
namespace {

// Applies to the decompressed bytes, so a small gzip file cannot grow in memory without bound.
constexpr size_t kMaxFontBytes = 1 << 20;

// The caller ensures that four bytes exist at `at`. The uint8_t casts keep bytes from 0x80 up from
// being sign-extended.
uint32_t Le32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 |
         uint32_t(uint8_t(d[at + 2])) << 16 | uint32_t(uint8_t(d[at + 3])) << 24;
}

// Decodes one UTF-8 sequence of a PSF2 table; false when it is malformed.
bool NextUtf8(const std::string& d, size_t& at, size_t end, char32_t& out) {
  uint8_t lead = uint8_t(d[at]);
  // The lead's top bits give the number of bytes after it. For E2 94 80, E2 >> 4 is 14, so two
  // follow; the mask 0x3F >> 2 keeps 2, and six bits from each of the others make 0x2500.
  int extra = lead < 0x80         ? 0
              : (lead >> 5) == 6  ? 1
              : (lead >> 4) == 14 ? 2
              : (lead >> 3) == 30 ? 3
                                  : -1;
  if (extra < 0 || at + size_t(extra) >= end) return false;
  out = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) out = (out << 6) | (uint8_t(d[at + size_t(i)]) & 0x3F);
  at += size_t(extra) + 1;
  return true;
}

}  // namespace

std::optional<ConsoleFont> ParseConsoleFont(const std::string& d, std::string& error) {
  size_t glyphCount = 0, glyphBytes = 0, glyphStart = 0;
  bool hasTable = false, psf2 = false;
  if (d.size() >= 4 && uint8_t(d[0]) == 0x36 && uint8_t(d[1]) == 0x04) {
    glyphCount = (uint8_t(d[2]) & 1) ? 512 : 256;
    hasTable = uint8_t(d[2]) & 6;
    glyphBytes = uint8_t(d[3]);
    glyphStart = 4;
    if (glyphBytes != 16) {
      error = "not an 8 x 16 font";
      return std::nullopt;
    }
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
    psf2 = true;
    glyphStart = Le32(d, 8);
    hasTable = Le32(d, 12) & 1;
    glyphCount = Le32(d, 16);
    glyphBytes = Le32(d, 20);
    if (Le32(d, 24) != 16 || Le32(d, 28) != 8 || glyphBytes != 16) {
      error = "not an 8 x 16 font";
      return std::nullopt;
    }
  } else {
    error = "not a PSF console font";
    return std::nullopt;
  }
  // `glyphBytes` is 16 by now, so the division is sound, and testing `glyphStart` first keeps the
  // subtraction from wrapping. At least 256 glyphs are needed because, without a table, the code
  // itself is the glyph number.
  if (glyphCount < 256 || glyphCount > 65536 || glyphStart > d.size() ||
      (d.size() - glyphStart) / glyphBytes < glyphCount) {
    error = "font file is truncated";
    return std::nullopt;
  }

  // Which glyph shows each Unicode character; without a table the glyphs are
  // taken to be in the PC's order.
  std::map<char32_t, size_t> glyphOf;
  if (hasTable) {
    size_t at = glyphStart + glyphCount * glyphBytes, end = d.size();
    for (size_t glyph = 0; glyph < glyphCount && at < end; ++glyph) {
      bool inSequence = false;
      while (at < end) {
        if (!psf2) {
          if (at + 1 >= end) break;
          char32_t u = char32_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
          at += 2;
          if (u == 0xFFFF) break;
          // What follows 0xFFFE, up to the glyph's 0xFFFF, is combining sequences rather than
          // single characters, and is read past. For a character listed twice, emplace keeps the
          // first glyph.
          if (u == 0xFFFE) inSequence = true;
          if (!inSequence) glyphOf.emplace(u, glyph);
        } else {
          uint8_t b = uint8_t(d[at]);
          // 0xFF and 0xFE never occur in UTF-8, so they are tested as markers before decoding.
          if (b == 0xFF) {
            ++at;
            break;
          }
          if (b == 0xFE) {
            inSequence = true;
            ++at;
            continue;
          }
          char32_t u;
          if (!NextUtf8(d, at, end, u)) {
            error = "font's Unicode table is damaged";
            return std::nullopt;
          }
          if (!inSequence) glyphOf.emplace(u, glyph);
        }
      }
    }
  }

  ConsoleFont font;
  for (int code = 0; code < 256; ++code) {
    size_t glyph = size_t(code);
    if (!glyphOf.empty()) {
      auto it = glyphOf.find(Cp437ToUnicode(uint8_t(code)));
      if (it == glyphOf.end()) continue;  // nothing to show it with: blank
      glyph = it->second;
    }
    const char* src = d.data() + glyphStart + glyph * glyphBytes;
    for (int row = 0; row < 16; ++row) font.rows[size_t(code * 16 + row)] = uint8_t(src[row]);
  }
  return font;
}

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
  // The status must be fetched before gzclose frees `file`. It also reveals a gzip stream that
  // ends early, which gzread alone can report as an ordinary end.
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
