// The demo's timeline as a run made it: where each entry of the timeline
// begins (the first data file it opens, the scene events of the trace) and how
// long the run lasts (its last traced event). Seeks between entries and the
// player's display use it.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "machine/clock.h"

namespace tovek {

struct TimelineEntry {
  Nanos start = 0;
  std::string scene;
};

struct SceneTimeline {
  std::vector<TimelineEntry> entries;  // in time order
  Nanos length = 0;                    // machine time of the run's last event

  bool empty() const { return entries.empty(); }
  // The entry playing at `t`; -1 before the first.
  int EntryAt(Nanos t) const;
};

// The scene a data file belongs to, by its name in any case ("T13.DAT" is
// the opening's); empty for a file no entry opens.
std::string SceneOfDataFile(const std::string& name);

// From the lines of a --trace log. Lines that are not events are passed over.
SceneTimeline TimelineFromTrace(std::istream& trace);

}  // namespace tovek
