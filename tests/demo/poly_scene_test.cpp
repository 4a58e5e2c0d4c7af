// The polygon scenes with the data build's files on C:, set up as the timeline
// leaves the machine for them: the frames each track run presents, the
// fade-out, Esc, and every block given back to DOS.
#include <filesystem>
#include <vector>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "demo/poly/asc_mesh_reader.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/flat_object.h"
#include "demo/poly/scenes/animated_object_scene.h"
#include "demo/poly/scenes/flying_objects_scene.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/frame_timer.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kEsc = 27;

class PolyScene : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = fs::path(TOVEK_BINARY_DIR) / "data";
    if (!fs::exists(data_ / "t18.dat")) GTEST_SKIP() << "no data build in " << data_;
  }

  // The data files on C:, Esc typed at `escAt` seconds (none when negative).
  std::unique_ptr<DemoProbe> Probe(double escAt) {
    tovek::MachineConfig config;
    if (escAt >= 0) config.keys.push_back({tovek::Nanos(escAt * 1e9), kEsc});
    auto probe = std::make_unique<DemoProbe>(config);
    for (const auto& entry : fs::directory_iterator(data_))
      if (entry.path().extension() == ".dat")
        fs::copy_file(entry.path(), fs::path(probe->folder().path()) / entry.path().filename());
    return probe;
  }

  // What the timeline has done before a scene: trig tables, mode 13h, the
  // FrameBuffer as DrawSurface, the frame timer.
  static void StartUp() {
    demo::LoadTrigTables();
    demo::SetGraphicsMode();
    demo::MarkEmpty(demo::FrameBuffer);
    demo::MarkEmpty(demo::SharedPicture);
    ASSERT_EQ(demo::AllocImagePixels(demo::FrameBuffer, 320, 200), 1);
    demo::SetDrawSurface(demo::FrameBuffer.pixels);
    demo::StartFrameTimer(60);
  }

  // Frames presented by each track run: a run begins by copying the whole
  // background into the FrameBuffer, and every frame it presents starts with
  // the copy of the screen's first row.
  static std::vector<int> FramesPerRun(const RecordingBus& bus) {
    std::vector<int> runs;
    for (const StringOp& op : bus.ops) {
      if (op.kind != 'M') continue;
      if (op.dst == demo::FrameBuffer.pixels && op.count == 16000 && op.size == 4) {
        runs.push_back(0);
      } else if (op.dst == tovek::FarPtr{0xA000, 0} && !runs.empty()) {
        ++runs.back();
      }
    }
    return runs;
  }

  // DAC tables written through the ports (fades) since the recording began,
  // each starting at entry 0.
  static int DacTables(const RecordingBus& bus) {
    int tables = 0;
    for (const PortWrite& w : bus.outs) tables += w.port == 0x3C8 && w.value == 0;
    return tables;
  }

  fs::path data_;
};

TEST_F(PolyScene, FlyingObjectsFlyFiveMeshesAndEscLeavesOneFrameToEachMeshStillToCome) {
  struct Case {
    const char* what;
    double escAt;
    std::vector<int> framesAtLeast, framesAtMost;
  };
  const Case cases[] = {
      // About one frame per tick; the last entry is always drawn.
      {"no key", -1, {25, 25, 25, 25, 25}, {30, 30, 30, 30, 30}},
      // The second mesh flies from about 0.5 s to 1 s.
      {"Esc during the second mesh", 0.75, {25, 2, 1, 1, 1}, {30, 29, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto probe = Probe(c.escAt);
    probe->Run([&] {
      StartUp();
      const uint32_t freeBefore = dos::FarMaxAvail();
      RecordingBus& bus = probe->recorder();
      bus.ops.clear();
      bus.outs.clear();
      demo::FlyingObjectsScene();
      const std::vector<int> frames = FramesPerRun(bus);
      ASSERT_EQ(frames.size(), 5u) << testing::PrintToString(frames);
      for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "mesh " << i + 1);
        EXPECT_GE(frames[i], c.framesAtLeast[i]);
        EXPECT_LE(frames[i], c.framesAtMost[i]);
      }
      // The fade to black from the picture's palette, n = 64.
      EXPECT_EQ(DacTables(bus), 65);
      EXPECT_EQ(demo::AbortRequested, c.escAt >= 0 ? 1 : 0);
      EXPECT_EQ(demo::DepthList, nullptr);
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore) << "the scene gives back all it took";
    });
  }
}

TEST_F(PolyScene, AnimatedObjectRunsPlayTheirFramesOrEndAtEsc) {
  struct Case {
    demo::AnimatedObjectRun run;
    const char* picture;
    uint16_t depthEntries;
    double escAt;
    int framesAtLeast, framesAtMost;
  };
  const Case cases[] = {
      {demo::AnimatedObjectRun::kFirst, "t19.dat", 2000, -1, 1100, 1284},
      {demo::AnimatedObjectRun::kSecond, "t23.dat", 3000, -1, 1000, 1200},
      // Esc about 2 s into the run.
      {demo::AnimatedObjectRun::kFirst, "t19.dat", 2000, 2.0, 90, 130},
      {demo::AnimatedObjectRun::kSecond, "t23.dat", 3000, 2.0, 90, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << (c.escAt >= 0 ? " with Esc" : ""));
    auto probe = Probe(c.escAt);
    probe->Run([&] {
      StartUp();
      const uint32_t freeBefore = dos::FarMaxAvail();
      demo::ReadPcxOrEnd(demo::SharedPicture, c.picture);
      demo::SetPalette(demo::PaletteBytes(demo::SharedPicture));
      demo::AllocDepthList(c.depthEntries);
      RecordingBus& bus = probe->recorder();
      bus.ops.clear();
      const tovek::Nanos start = probe->machine().Now();
      demo::AnimatedObjectScene(demo::SharedPicture, c.run);
      const double seconds = double(probe->machine().Now() - start) / 1e9;
      // The backdrop is copied and shown once before the track's run.
      const std::vector<int> frames = FramesPerRun(bus);
      ASSERT_EQ(frames.size(), 2u);
      EXPECT_EQ(frames[0], 1);
      EXPECT_GE(frames[1], c.framesAtLeast);
      EXPECT_LE(frames[1], c.framesAtMost);
      if (c.escAt < 0) {
        // The last entry is due (frames - 1) / 60 s after the run's start.
        const double last = (c.run == demo::AnimatedObjectRun::kFirst ? 1283 : 1199) / 60.0;
        EXPECT_NEAR(seconds, last, 0.05);
      }
      EXPECT_EQ(demo::AbortRequested, c.escAt >= 0 ? 1 : 0);
      demo::FreeImage(demo::SharedPicture);
      demo::FreeDepthList();
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore) << "the scene gives back all it took";
    });
  }
}

// Faces with equal normals are painted with the colour of the first of them,
// whatever their own ramp: across the named objects of a mesh file, whose
// "Color" words give them ramps of their own, no two faces may share a normal.
TEST_F(PolyScene, EveryFlyingMeshPaintsEachFaceInItsOwnRamp) {
  for (const char* mesh : {"t06.dat", "t07.dat", "t08.dat", "t09.dat"}) {
    SCOPED_TRACE(mesh);
    auto probe = Probe(-1);
    probe->Run([&] {
      demo::FlatObject object{};
      demo::ReadAscMesh(object, mesh, 16);
      demo::FlatObjectPrepare(object);
      const demo::FlatFace* faces = demo::ObjectFaces(object);
      int borrowed = 0;
      for (int16_t f = 0; f < object.faceCount; ++f) {
        const int16_t owner = faces[f].colourOwner;
        borrowed += owner != demo::kOwnColour && faces[owner].baseColour != faces[f].baseColour;
      }
      EXPECT_EQ(borrowed, 0) << "faces painted in another object's ramp";
      demo::FlatObjectDestroy(object);
    });
  }
}

TEST_F(PolyScene, AMissingMeshEndsTheSceneWithItsMessage) {
  struct Case {
    const char* missing;
    bool flying;
  };
  const Case cases[] = {{"t11.dat", true}, {"t08.dat", true}, {"t12.dat", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    auto probe = Probe(-1);
    fs::remove(fs::path(probe->folder().path()) / c.missing);
    int code = probe->RunUntilExit([&] {
      StartUp();
      if (c.flying) {
        demo::FlyingObjectsScene();
      } else {
        demo::ReadPcxOrEnd(demo::SharedPicture, "t19.dat");
        demo::AllocDepthList(2000);
        demo::AnimatedObjectScene(demo::SharedPicture, demo::AnimatedObjectRun::kFirst);
      }
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(probe->console, "Fichero no encontrado\r\n");
  }
}

}  // namespace
}  // namespace demo_test
