// The build seals every program module: it appends a trailer holding a CRC-32
// of everything before it. EXEC loads only a module whose seal matches, so a
// module damaged after the build, in any byte (its headers, its loader tables,
// its unwinding tables or its code), is refused before the system loader or
// the CPU ever sees it. The system loader ignores bytes past the ELF's last
// section, so a sealed module is still an ordinary shared object. A
// WebAssembly module (the web build's) must parse to its last byte, so there
// the trailer is the end of a custom section of its own: the same last
// sixteen bytes, checked the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovek {

constexpr size_t kProgramSealBytes = 16;

uint32_t Crc32(const uint8_t* bytes, size_t count);

// `module` with its seal appended, inside a custom section when `module` is
// WebAssembly; unchanged when its seal is there already.
std::string SealProgramModule(std::string module);

// True when the file at `hostPath` ends in a seal that matches the bytes
// before it; otherwise false with the reason in `why`.
bool CheckProgramModuleSeal(const std::string& hostPath, std::string* why);

}  // namespace tovek
