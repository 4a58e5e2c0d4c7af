// How a music driver reads its module: through the running DOS, as any DOS
// code does, into a block of conventional memory that it asks DOS for and
// gives back afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/bus.h"

namespace tovek {

// Reads the whole file named by the ASCIIZ string at `name` from the current
// directory: INT 21h 3Dh, 48h, 3Fh until the end, 49h, 3Eh. Nothing when a
// call fails or the file is longer than `limit`, with the reason in `why`.
// Every register, the flags included, comes back as it was.
std::optional<std::vector<uint8_t>> ReadFileThroughDos(Bus& bus, FarPtr name, size_t limit,
                                                       std::string* why);

}  // namespace tovek
