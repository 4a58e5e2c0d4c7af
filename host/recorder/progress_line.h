// The one line on the terminal that a long run keeps rewriting in place (the
// recording's progress). Anything else printed on the terminal ends it first,
// so that no message, and not the credits, is glued to its end.
#pragma once

#include <cstdio>
#include <string>

namespace tovek {

// Rewrites the line on `stream` (standard error) and leaves it open.
void ShowProgressLine(const std::string& text, std::FILE* stream = stderr);
// Ends an open progress line with a line feed; nothing when none is open.
void EndProgressLine();

}  // namespace tovek
