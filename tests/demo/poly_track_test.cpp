// Key-frame tracks: the segments' arithmetic, the scenes' scripts landing where
// the scenes expect, and the playback against the frame timer with its catch-up
// and its restore of the object's box.
#include <cstring>
#include <vector>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/poly/animation_track.h"
#include "demo/poly/scenes/animated_object_script.h"
#include "demo/poly/scenes/flying_objects_script.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/frame_timer.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

using demo::AnimationTrack;
using demo::ObjectPose;
using demo::TrackEntry;

// (row, column, distance, angle1, angle2), the order of an entry.
struct Pose {
  // Rows come before columns here, while BuildTrackSegment takes its column delta before its row
  // delta, so a swapped pair compiles without a complaint.
  int16_t row, column;
  int32_t distance;
  int16_t angle1, angle2;
  friend bool operator==(const Pose&, const Pose&) = default;
};

// An entry is a pose.
Pose Of(const ObjectPose& p) {
  // Comparing through Pose limits a check to these five fields; anything else an ObjectPose holds
  // does not count.
  return {p.centreRow, p.centreColumn, p.distance, p.angle1, p.angle2};
}

// In the namespace of Pose so that GoogleTest finds it by argument lookup and prints a failed
// comparison as named fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Pose& p) {
  return out << "(row " << p.row << ", column " << p.column << ", distance " << p.distance
             << ", angles " << p.angle1 << ", " << p.angle2 << ")";
}

// The braces zero whatever the five assignments do not reach, so every test starts from a defined
// pose.
ObjectPose PoseAt(Pose p) {
  ObjectPose pose{};
  pose.centreRow = p.row;
  pose.centreColumn = p.column;
  pose.distance = p.distance;
  pose.angle1 = p.angle1;
  pose.angle2 = p.angle2;
  return pose;
}

// Entry i holds the start plus delta * i / count for i from 0 to count - 1. The first entry
// therefore repeats the start pose, and the last one stays one step short of the full delta.
TEST(PolyTrack, SegmentStepsByDeltaTimesIOverCountAndStopsShortOfTheFullDelta) {
  struct Case {
    const char* what;
    Pose from;
    int16_t dAngle1, dAngle2, dColumn, dRow;
    int32_t dDistance;
    std::vector<Pose> entries;
  };
  // Column +10 over 3 gives 10 * 1 / 3 = 3 and 10 * 2 / 3 = 6. Row -10 gives -3 and -6, where
  // rounding down would give -4 and -7. In the wrapping case the row gains 4 * 1 / 2 = 2, and
  // 32767 + 2 becomes -32767 in 16 bits, while the distance gains 500 and still fits in 32 bits.
  const Case cases[] = {
      {"column +10 over 3",
       {0, 100, 0, 0, 0},
       0,
       0,
       10,
       0,
       0,
       {{0, 100, 0, 0, 0}, {0, 103, 0, 0, 0}, {0, 106, 0, 0, 0}}},
      {"row -10 divides towards zero",
       {0, 0, 0, 0, 0},
       0,
       0,
       0,
       -10,
       0,
       {{0, 0, 0, 0, 0}, {-3, 0, 0, 0, 0}, {-6, 0, 0, 0, 0}}},
      {"angles and distance, one entry",
       {5, 5, 1000, 7, 9},
       100,
       -100,
       0,
       0,
       -5000,
       {{5, 5, 1000, 7, 9}}},
      {"16-bit fields wrap, the distance takes the whole sum",
       {32767, 0, 2147483000, 0, 0},
       0,
       0,
       0,
       4,
       1000,
       {{32767, 0, 2147483000, 0, 0}, {-32767, 0, 2147483500, 0, 0}}},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      AnimationTrack track;
      demo::AllocAnimationTrack(track, 8);
      ASSERT_NE(track.block.seg, 0);
      ObjectPose pose = PoseAt(c.from);
      // The segment starts at entry 2, not 0, so that an ignored start index shows up. The longest
      // case fills entries 2 to 4 of the 8.
      demo::BuildTrackSegment(uint16_t(c.entries.size()), 2, track, pose, c.dAngle1, c.dAngle2,
                              c.dColumn, c.dRow, c.dDistance);
      const TrackEntry* entries = demo::TrackEntries(track);
      for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(Of(entries[2 + i]), c.entries[i]);
      // The pose is left on the last entry written, not on start plus delta; the next segment
      // carries on from there.
      EXPECT_EQ(Of(pose), c.entries.back());
      demo::FreeAnimationTrack(track);
    }
  });
}

TEST(PolyTrack, SegmentsOutsideTheTrackEndTheProgram) {
  struct Case {
    const char* what;
    uint16_t entries, count, start;
    bool allocated;
    const char* message;
  };
  // A start of 6 with 5 entries would need entries 6 to 10, but a track of 10 ends at entry 9. A
  // count of 0 is refused even though its start lies inside the track.
  const Case cases[] = {
      {"no track", 0, 1, 0, false, "No hay memoria suficiente"},
      {"past the end", 10, 5, 6, true, "Error interno"},
      {"no entries", 10, 0, 0, true, "Error interno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoProbe probe;
    int code = probe.RunUntilExit([&] {
      AnimationTrack track;
      if (c.allocated) demo::AllocAnimationTrack(track, c.entries);
      ObjectPose pose{};
      demo::BuildTrackSegment(c.count, c.start, track, pose, 1, 1, 1, 1, 1);
    });
    // All three cases exit with 255, so only the console message tells a missing track from a bad
    // range.
    EXPECT_EQ(code, 255);
    EXPECT_NE(probe.console.find(c.message), std::string::npos) << probe.console;
  }
}

TEST(PolyTrack, AnimatedObjectScriptsLandOnTheirPoses) {
  struct Check {
    int entry;  // -1: the pose after the whole script
    Pose pose;
  };
  struct Case {
    demo::AnimatedObjectRun run;
    size_t lines;  // script lines built before the checks
    std::vector<Check> checks;
  };
  const Case cases[] = {
      {demo::AnimatedObjectRun::kFirst, 1, {{-1, {108, 157, 65536, -127, 128}}}},
      {demo::AnimatedObjectRun::kFirst,
       10,
       {{655, {187, 414, 65440, 147, 50}}, {-1, {-32, -105, 65440, -364, 177}}}},
      {demo::AnimatedObjectRun::kSecond,
       10,
       {{199, {345, 160, 38400, 33, 128}}, {-1, {534, 92, 24959, 266, 178}}}},
  };
  DemoProbe probe;
  probe.Run([&] {
    for (const Case& c : cases) {
      const demo::AnimatedObjectParameters& set = demo::AnimatedObjectParametersOf(c.run);
      SCOPED_TRACE(testing::Message() << set.meshFile << ", " << c.lines << " lines");
      AnimationTrack track;
      demo::AllocAnimationTrack(track, set.trackEntries);
      ObjectPose pose{};
      demo::SetStartPose(pose, set.start);
      // One pose runs through all the lines, each starting where the one before left it, so an
      // error in an early line also shifts the later checks.
      demo::BuildScriptedTrack(set.script.first(c.lines), track, pose);
      const TrackEntry* entries = demo::TrackEntries(track);
      for (const Check& check : c.checks) {
        SCOPED_TRACE(testing::Message() << "entry " << check.entry);
        EXPECT_EQ(check.entry < 0 ? Of(pose) : Of(entries[check.entry]), check.pose);
      }
      if (c.lines == 1) {
        // The next line starts from entry 127 with zero deltas at its first entry.
        demo::BuildScriptedTrack(set.script.subspan(1, 1), track, pose);
        // The pose still stands on entry 127, and the second line adds delta * 0 / count to it for
        // entry 128. Two equal entries at the seam between lines are therefore expected.
        EXPECT_EQ(Of(entries[127]), Of(entries[128]));
      } else {
        // The script fills its frames without a gap.
        const demo::TrackSegment& last = set.script.back();
        // Start plus ticks is one past the last line's final entry, so equality puts that entry at
        // frames - 1.
        EXPECT_EQ(last.start + last.ticks, set.frames);
      }
      demo::FreeAnimationTrack(track);
    }
  });
}

TEST(PolyTrack, FlyingMeshesRushPastTheViewer) {
  DemoProbe probe;
  probe.Run([&] {
    for (const demo::FlyingMesh& mesh : demo::FlyingMeshes()) {
      SCOPED_TRACE(mesh.file);
      AnimationTrack track;
      demo::AllocAnimationTrack(track, demo::kFlyingTicks);
      ObjectPose pose{};
      demo::SetStartPose(pose, demo::FlyingStartPose(mesh.startColumn));
      // Kept in a named variable because the span built from its address below needs the segment
      // to outlive the call.
      const demo::TrackSegment line = demo::FlyingSegment(mesh.dColumn);
      demo::BuildScriptedTrack({&line, 1}, track, pose);
      const TrackEntry* entries = demo::TrackEntries(track);
      EXPECT_EQ(entries[0].distance, 8960);
      // These distances fit a delta of -256000 over 30 ticks: -256000 / 30 = -8533 and 8960 - 8533
      // = 427. At entry 29 the step is -256000 * 29 / 30 = -247466, which gives -238506.
      EXPECT_EQ(entries[1].distance, 427);
      EXPECT_EQ(entries[29].distance, -238506);
      // Both end columns lie outside 0 to 319: a mesh that starts at 160 leaves on the right, the
      // others on the left.
      EXPECT_EQ(entries[29].centreColumn, mesh.startColumn == 160 ? 334 : -18);
      EXPECT_EQ(Of(pose), Of(entries[29]));
      demo::FreeAnimationTrack(track);
    }
  });
}

// A square of 10 x 10 pixels at the pose's column and row in colour 200 + the
// entry; drawing takes `ticks` ticks of the frame timer.
struct SquareObject {
  // RunTrack reaches this pose through the pointer from Tracked and sets it from the track; Render
  // only reads it.
  ObjectPose pose{};
  uint32_t ticks = 0;
  std::vector<int> shown;  // the column of every frame drawn

  static demo::ScreenBox Render(void* object) {
    auto& self = *static_cast<SquareObject*>(object);
    // The colour follows the column: 40 gives 240, 330 gives 230, and -5 gives 195 because % keeps
    // the sign. None of these can be mistaken for the background's 1 to 7 or for colour 0.
    const int16_t x0 = self.pose.centreColumn, y0 = self.pose.centreRow;
    uint8_t* pixels = dos::HostPtr(demo::FrameBuffer.pixels);
    for (int y = y0; y < y0 + 10; ++y)
      for (int x = x0; x < x0 + 10; ++x)
        if (x >= 0 && x < 320 && y >= 0 && y < 200) pixels[y * 320 + x] = uint8_t(200 + x0 % 50);
    self.shown.push_back(x0);
    // The unsigned difference stays right if TickCount wraps. The loop ends only when the timer
    // advances, so StartFrameTimer must have run before a square with nonzero ticks is drawn.
    const uint32_t start = demo::TickCount;
    while (demo::TickCount - start < self.ticks) dos::bus().In(0x3DA);
    // Right and bottom are exclusive, and the box is not clipped, so RunTrack also receives boxes
    // partly or wholly off the screen.
    return {x0, y0, int16_t(x0 + 10), int16_t(y0 + 10)};
  }
  // The result points into this object, which must stay in place until the run is over.
  demo::TrackedObject Tracked() { return {&pose, &SquareObject::Render, this}; }
};

// FrameBuffer, mode 13h and the frame timer as the timeline leaves them for a
// scene; a background of stripes.
dos::FarPtr SceneSetUp() {
  // FrameBuffer is a global shared by the tests, so it is marked empty before pixels are allocated
  // for it. The draw surface can be set only after that, when the pixels have an address.
  demo::MarkEmpty(demo::FrameBuffer);
  EXPECT_EQ(demo::AllocImagePixels(demo::FrameBuffer, 320, 200), 1);
  demo::SetGraphicsMode();
  demo::SetDrawSurface(demo::FrameBuffer.pixels);
  dos::FarPtr background = dos::FarAlloc(64000);
  uint8_t* b = dos::HostPtr(background);
  // Each row has one colour from 1 to 7, repeating every seven rows. Never 0, so a restore from
  // the picture differs from a clear to colour 0.
  for (int i = 0; i < 64000; ++i) b[i] = uint8_t(1 + (i / 320) % 7);
  demo::StartFrameTimer(60);
  return background;
}

TEST(PolyTrack, RunCatchesUpWithTheTimerAndEndsOnTheLastEntry) {
  struct Case {
    uint32_t ticksPerFrame;
    std::vector<int> shown;
  };
  // At 3 ticks a frame the run shows every third entry up to 27; the next would be 30, past the
  // end, so it shows 29. At 40 ticks the second frame is already late and goes straight to 29.
  // With no drawing time each entry is shown exactly once.
  const Case cases[] = {
      {3, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 29}},
      {0, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
           15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {40, {0, 29}},
  };
  tovek::MachineConfig config;
  config.turbo = true;  // the presenting copy costs no time of its own
  DemoProbe probe(config);
  probe.Run([&] {
    dos::FarPtr background = SceneSetUp();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.ticksPerFrame << " ticks per frame");
      AnimationTrack track;
      demo::AllocAnimationTrack(track, 30);
      SquareObject square;
      square.ticks = c.ticksPerFrame;
      square.pose = PoseAt({50, 0, 0, 0, 0});
      // A delta of 30 over 30 entries puts entry i at column i, so the recorded columns read as
      // entry numbers. Building leaves the pose at column 29; a first frame at 0 shows that
      // RunTrack loads entry 0 itself.
      demo::BuildTrackSegment(30, 0, track, square.pose, 0, 0, 30, 0, 0);
      uint16_t drawn = demo::RunTrack(30, square.Tracked(), track, background);
      EXPECT_EQ(square.shown, c.shown);
      EXPECT_EQ(drawn, c.shown.size());
      demo::FreeAnimationTrack(track);
    }
  });
}

TEST(PolyTrack, EachFrameIsPresentedWholeAndOnlyItsBoxIsRestored) {
  struct Case {
    const char* what;
    Pose at;
    bool withBackground;
    int onScreen;  // pixels of the square on the screen after the run
  };
  // At row -4 and column -5 the square keeps rows 0 to 5 and columns 0 to 4, 6 * 5 = 30 pixels.
  // Column 330 and row 205 lie past the 320 x 200 edges, so nothing remains.
  const Case cases[] = {
      {"inside, over the picture", {50, 40, 0, 0, 0}, true, 100},
      {"inside, over colour 0", {50, 40, 0, 0, 0}, false, 100},
      {"across the top left corner", {-4, -5, 0, 0, 0}, true, 30},
      {"wholly right of the screen", {50, 330, 0, 0, 0}, true, 0},
      {"wholly below the screen", {205, 40, 0, 0, 0}, false, 0},
  };
  tovek::MachineConfig config;
  config.turbo = true;
  DemoProbe probe(config);
  probe.Run([&] {
    dos::FarPtr background = SceneSetUp();
    const uint8_t* b = dos::HostPtr(background);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      AnimationTrack track;
      demo::AllocAnimationTrack(track, 3);
      SquareObject square;
      square.pose = PoseAt(c.at);
      demo::BuildTrackSegment(3, 0, track, square.pose, 0, 0, 0, 0, 0);
      // A null pointer stands for no picture; the run must then restore to colour 0.
      const dos::FarPtr picture = c.withBackground ? background : dos::FarPtr{};
      // Stray pixels that the run's first step must cover.
      std::memset(dos::HostPtr(demo::FrameBuffer.pixels), 0xEE, 64000);
      EXPECT_EQ(demo::RunTrack(3, square.Tracked(), track, picture), 3);
      const uint8_t* frame = dos::HostPtr(demo::FrameBuffer.pixels);
      int screenSquare = 0, frameDiffers = 0, screenDiffers = 0;
      // Must match the formula in Render, or the square's own pixels would be counted as
      // differing.
      const uint8_t colour = uint8_t(200 + c.at.column % 50);
      for (int i = 0; i < 64000; ++i) {
        const uint8_t expected = c.withBackground ? b[i] : 0;
        const uint8_t shown = dos::bus().ReadByte(0xA000, uint16_t(i));
        // The two surfaces differ after the run: the frame buffer has its last box restored, while
        // the screen still shows the last square.
        frameDiffers += frame[i] != expected;
        if (shown == colour) {
          ++screenSquare;
        } else {
          screenDiffers += shown != expected;
        }
      }
      EXPECT_EQ(frameDiffers, 0) << "the frame buffer holds the background again";
      EXPECT_EQ(screenSquare, c.onScreen);
      EXPECT_EQ(screenDiffers, 0) << "the screen shows the background around the square";
      demo::FreeAnimationTrack(track);
    }
  });
}

TEST(PolyTrack, EscEndsTheRunAfterTheFrameBeingDrawn) {
  tovek::MachineConfig config;
  config.turbo = true;
  // Esc half a second after the start of the run, about tick 30.
  config.keys.push_back({tovek::Nanos(500'000'000), 27});
  DemoProbe probe(config);
  probe.Run([&] {
    dos::FarPtr background = SceneSetUp();
    AnimationTrack track;
    demo::AllocAnimationTrack(track, 120);
    SquareObject square;
    square.ticks = 2;
    square.pose = PoseAt({50, 0, 0, 0, 0});
    // Column 240 over 120 entries makes entry i stand at column 2 * i.
    demo::BuildTrackSegment(120, 0, track, square.pose, 0, 0, 240, 0, 0);
    uint16_t drawn = demo::RunTrack(120, square.Tracked(), track, background);
    EXPECT_EQ(demo::AbortRequested, 1);
    EXPECT_EQ(drawn, square.shown.size());
    // At 2 ticks a frame, tick 30 falls near the 15th frame, and the whole track would take about
    // 60. The wide bounds allow for timing but still catch a run that ignores the key.
    EXPECT_GT(drawn, 5);
    EXPECT_LT(drawn, 40);
    // The keyboard is looked at after every frame.
    EXPECT_LT(square.shown.back(), 240 * 40 / 120);
    demo::FreeAnimationTrack(track);
  });
}

}  // namespace
}  // namespace demo_test
