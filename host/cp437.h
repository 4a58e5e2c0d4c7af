// The PC's character set (code page 437) as Unicode, for printing and for
// finding glyphs in a console font.
#pragma once

#include <cstdint>
#include <string>

namespace tovek {

char32_t Cp437ToUnicode(uint8_t character);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tovek
