// The PC's character set (code page 437) as Unicode, for printing and for
// finding glyphs in a console font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovek {

char32_t Cp437ToUnicode(uint8_t character);
void AppendUtf8(std::string& out, char32_t codePoint);
// The PC character a typed Unicode character stands for, if it has one.
std::optional<uint8_t> PcCharacter(char32_t c);

}  // namespace tovek
