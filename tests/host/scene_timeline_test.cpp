// The player's timeline from a trace: an entry begins at the first data file
// it opens, files of the entry already playing add nothing, and the run lasts
// to its last event.
#include "host/player/scene_timeline.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovek {
namespace {

TEST(SceneTimeline, EntriesBeginAtTheirFirstDataFileAndTheRunLastsToItsLastEvent) {
  std::istringstream trace(R"({"t":0.000000000,"type":"exec","program":"C:\\TOVEK.EXE","tail":""}
{"t":0.000003100,"type":"open","name":"GUS.DRV","handle":3}
{"t":0.000068000,"type":"open","name":"t18.dat","handle":16,"by":"TOVEK.EXE"}
{"t":0.000075400,"type":"open","name":"t13.dat","handle":16,"by":"TOVEK.EXE"}
{"t":2.867000000,"type":"open","name":"t14.dat","handle":16,"by":"TOVEK.EXE"}
not an event
{"t":8.189500000,"type":"open","name":"t11.dat","handle":16,"by":"TOVEK.EXE"}
{"t":8.203,"type":"open","name":"C:\\T06.DAT","handle":16}
{"t":132.279000000,"type":"open","name":"t10.dat","handle":16,"by":"TOVEK.EXE"}
{"t":144.505310219,"type":"exit","program":"C:\\TOVEK.EXE","code":0}
)");
  SceneTimeline timeline = TimelineFromTrace(trace);
  ASSERT_EQ(timeline.entries.size(), 3u);
  EXPECT_EQ(timeline.entries[0].start, 75'400);
  EXPECT_EQ(timeline.entries[0].scene, "opening");
  EXPECT_EQ(timeline.entries[1].start, 8'189'500'000);
  EXPECT_EQ(timeline.entries[1].scene, "flying objects");
  EXPECT_EQ(timeline.entries[2].scene, "closing picture");
  EXPECT_EQ(timeline.length, 144'505'310'219);

  struct Case {
    Nanos t;
    int entry;
  } cases[] = {{0, -1}, {75'400, 0}, {8'189'499'999, 0}, {8'189'500'000, 1}, {200'000'000'000, 2}};
  for (const Case& c : cases) EXPECT_EQ(timeline.EntryAt(c.t), c.entry) << c.t;
}

}  // namespace
}  // namespace tovek
