// What the polygon scenes set up before they draw an object, for the mesh
// targets: the trig tables from the data build's t18.dat, the FrameBuffer as
// the DrawSurface, a DepthList and a shade count; and a handful of poses to
// draw at, in front of the viewer, off the screen and through it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/object_pose.h"
#include "demo/poly/shade_count.h"
#include "tests/fuzz/fuzz_pc.h"

namespace tovek::fuzz {

inline const std::string& TrigFile() {
  static const std::string bytes = [] {
    std::ifstream in(TOVEK_DATA_DIR "/t18.dat", std::ios::binary);
    std::string b(std::istreambuf_iterator<char>(in), {});
    if (b.empty()) Broken("t18.dat of the data build is missing");
    return b;
  }();
  return bytes;
}

inline constexpr demo::ObjectPose kPoses[] = {
    {100, 160, 3000, 0, 0},  {100, 160, 1200, 77, 300}, {-400, 900, 2000, 200, 31},
    {100, 160, 0, 128, 256}, {100, 160, -500, 5, 400},  {30000, -30000, 70000, 511, 1},
};

// Before the reader runs.
inline void SetUpStage() {
  demo::LoadTrigTables();
  demo::MarkEmpty(demo::FrameBuffer);
  if (!demo::AllocImagePixels(demo::FrameBuffer, 320, 200)) Broken("no FrameBuffer");
  demo::SetDrawSurface(demo::FrameBuffer.pixels);
  demo::AllocDepthList(3000);
  demo::ShadeCount = 16;
}

inline void TearDownStage() {
  demo::FreeDepthList();
  demo::FreeImage(demo::FrameBuffer);
}

}  // namespace tovek::fuzz
