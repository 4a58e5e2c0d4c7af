// The `tovek` command: boots the virtual PC with the distribution folder as C:,
// runs the launcher (or another program) and ends with its exit code.
#pragma once

namespace tovek {

int TovekMain(int argc, char** argv);

}  // namespace tovek
