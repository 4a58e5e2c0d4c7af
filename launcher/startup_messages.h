// What the launcher says when it cannot start the demo, line by line, and the
// exit codes that go with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace launcher {

constexpr uint8_t kExitOldMachine = 1;
constexpr uint8_t kExitSoundSetup = 2;
constexpr uint8_t kExitArchive = 3;

// Each line is written with CR LF; an empty entry is an empty line.
[[noreturn]] void Fail(std::initializer_list<std::string_view> lines, uint8_t code);

[[noreturn]] void FailProcessor();
[[noreturn]] void FailDosVersion();
[[noreturn]] void FailNoSoundCard();
[[noreturn]] void FailNotRealMode();
[[noreturn]] void FailNoExtendedMemory();
[[noreturn]] void FailDriverLoad(std::string_view fileName);
[[noreturn]] void FailArchive(std::string_view fileName);

}  // namespace launcher
