// A process started with standard input, output or error closed would give
// those numbers to the next files it opens: text meant for the terminal would
// land in a recording. They are opened on /dev/null first.
#pragma once

namespace tovek {

void OpenClosedStandardStreams();

}  // namespace tovek
