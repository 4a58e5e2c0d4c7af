// What the build knows of the music modules it ships: each one it found that
// libopenmpt plays, by its size and a digest of its bytes, together with the
// version of libopenmpt that played it. A module the machine loads that is one
// of them, under the same libopenmpt, is known to be playable before a module
// object has been made of it.
#pragma once

#include <cstdint>
#include <vector>

namespace tovek {

struct MusicModuleSeal {
  uint64_t size = 0;
  uint64_t digest = 0;
};

// 64-bit FNV-1a of the file's bytes.
uint64_t MusicModuleDigest(const std::vector<uint8_t>& file);

// Whether `file` is a module the build played with the libopenmpt this
// process runs (always false where modules are opened at once anyway).
bool KnownPlayableMusicModule(const std::vector<uint8_t>& file);

}  // namespace tovek
