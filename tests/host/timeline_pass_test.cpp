// The timeline pass: what its child traces becomes the timeline delivered,
// before or after the consumer is given; a child that fails delivers nothing.
#include "host/player/timeline_pass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

namespace tovek {
namespace {

void TraceTwoScenes(const std::string& path) {
  std::ofstream(path) << R"({"t":0.5,"type":"open","name":"t13.dat","handle":16}
{"t":8.25,"type":"open","name":"t11.dat","handle":16}
{"t":9.0,"type":"exit","program":"C:\\TOVEK.EXE","code":0}
)";
}

TEST(TimelinePass, TheChildsTraceBecomesTheTimeline) {
  for (bool late : {false, true}) {
    TimelinePass pass;
    ASSERT_TRUE(pass.Start(TraceTwoScenes));
    // Given before the pass is done, or after.
    if (late) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::promise<SceneTimeline> made;
    pass.Deliver([&](SceneTimeline t) { made.set_value(std::move(t)); });
    auto delivered = made.get_future();
    ASSERT_EQ(delivered.wait_for(std::chrono::seconds(10)), std::future_status::ready) << late;
    SceneTimeline timeline = delivered.get();
    ASSERT_EQ(timeline.entries.size(), 2u);
    EXPECT_EQ(timeline.entries[1].start, 8'250'000'000);
    EXPECT_EQ(timeline.length, 9'000'000'000);
  }
}

TEST(TimelinePass, AFailedPassDeliversNothing) {
  bool called = false;
  {
    TimelinePass pass;
    ASSERT_TRUE(pass.Start([](const std::string& path) {
      TraceTwoScenes(path);
      _exit(1);
    }));
    pass.Deliver([&](SceneTimeline) { called = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tovek
