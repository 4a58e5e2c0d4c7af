/*
 * Holds as constants all that differs between the two runs of the scene, and picks one set by run.
 * A set views its script array and does not copy it, so the arrays need static lifetime. The scene
 * sizes its track by trackEntries, fills it from script and start, and plays the given number of
 * frames.
 */
#include "demo/poly/scenes/animated_object_script.h"

namespace demo {

namespace {

// Per line: ticks, start, d angle1, d angle2, d column, d row, d distance.
constexpr TrackSegment kFirstScript[] = {
    {128, 0, -128, 0, 260, 0, 0},          // 1
    {50, 128, 50, 50, 0, 0, 0},            // 2
    {50, 178, -80, -50, 0, 0, 0},          // 3
    {50, 228, -50, 50, 0, 0, 0},           // 4
    {50, 278, 0, -50, 0, 0, 0},            // 5
    {60, 328, 100, 50, 0, 0, 40000},       // 6
    {70, 388, -50, -70, 0, 0, -72000},     // 7
    {70, 458, 50, 70, 0, 0, 32000},        // 8
    {128, 528, 256, -128, 260, 80, 0},     // 9
    {628, 656, -512, 128, -520, -220, 0},  // 10
};

// Each start is the sum of the ticks above it: 200, then 200 + 300 = 500. Changing one line's
// ticks shifts all later starts and the run's frames, here 1100 + 100 = 1200.
constexpr TrackSegment kSecondScript[] = {
    {200, 0, -128, 0, 0, 850, 0},        // 1
    {300, 200, -128, 0, 0, -100, 0},     // 2
    {50, 500, 50, -50, 0, -50, 0},       // 3
    {150, 550, 512, 50, 50, 0, 0},       // 4
    {50, 700, -50, 50, -80, 40, 0},      // 5
    {50, 750, 0, -50, -20, -80, 0},      // 6
    {100, 800, 100, 50, 30, 0, 3450},    // 7
    {50, 900, -50, -70, 0, 30, -17200},  // 8
    {150, 950, 50, 70, -50, -50, 0},     // 9
    {100, 1100, -250, 0, 0, 400, 0},     // 10
};

// The frames are the last line's start plus its ticks, 656 + 628 = 1284, within the 1500 track
// entries.
const AnimatedObjectParameters kFirstRun{.shadeCount = 31,
                                         .meshFile = "t12.dat",
                                         .start = {.centreColumn = -100,
                                                   .centreRow = 108,
                                                   .angle1 = 0,
                                                   .angle2 = 128,
                                                   .distance = 65536},
                                         .trackEntries = 1500,
                                         .frames = 1284,
                                         .script = kFirstScript};
// The track has exactly one entry per tick, so a longer script needs trackEntries raised along
// with frames. A shadeCount of 128 takes VertexShade's shift-only branch: 65536 >> 9 = 128.
const AnimatedObjectParameters kSecondRun{.shadeCount = 128,
                                          .meshFile = "t20.dat",
                                          .start = {.centreColumn = 160,
                                                    .centreRow = -500,
                                                    .angle1 = 160,
                                                    .angle2 = 128,
                                                    .distance = 38400},
                                          .trackEntries = 1200,
                                          .frames = 1200,
                                          .script = kSecondScript};

}  // namespace

const AnimatedObjectParameters& AnimatedObjectParametersOf(AnimatedObjectRun run) {
  return run == AnimatedObjectRun::kFirst ? kFirstRun : kSecondRun;
}

}  // namespace demo
