/*
 * Runs the torus scene on the emulated machine and judges it by what it leaves behind: time taken,
 * rows copied to video memory, palette, free memory and exit code. One test checks the scripted
 * flight alone, without the data files. The others share the fixture, whose RunScene writes the
 * two data files, sets up what the scene expects from its caller, and records measurements around
 * the call to TorusScene. Those tests are skipped if the data build is absent.
 */
#include <filesystem>
#include <string>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/poly/depth_list.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/frame_timer.h"
#include "demo/texobj/shade_table.h"
#include "demo/texobj/torus_scene.h"
#include "demo/texobj/torus_script.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/texobj_support.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

TEST(DemoTorusScene, TheFlightCentresTheTorusAtEntry320) {
  struct Entry {
    int index;
    int16_t column, angle1, angle2;
  };
  // The column moves one per entry from -160, reaching 160, the middle of a 320-pixel row, at
  // entry 320. The angles grow by 1/2 and 4/3 per entry, truncated: 599 / 2 = 299.5 gives 299 and
  // 599 * 4 / 3 = 798.67 gives 798.
  const Entry entries[] = {{0, -160, 0, 0}, {320, 160, 160, 426}, {599, 439, 299, 798}};
  DemoProbe probe;
  probe.Run([&] {
    demo::AnimationTrack track;
    demo::AllocAnimationTrack(track, demo::kTorusTicks);
    demo::ObjectPose pose;
    demo::SetStartPose(pose, demo::kTorusStartPose);
    demo::BuildScriptedTrack({&demo::kTorusFlight, 1}, track, pose);
    const demo::TrackEntry* e = demo::TrackEntries(track);
    for (const Entry& entry : entries) {
      SCOPED_TRACE(entry.index);
      EXPECT_EQ(e[entry.index].centreColumn, entry.column);
      EXPECT_EQ(e[entry.index].angle1, entry.angle1);
      EXPECT_EQ(e[entry.index].angle2, entry.angle2);
      EXPECT_EQ(e[entry.index].centreRow, 100);
      EXPECT_EQ(e[entry.index].distance, 66560);
    }
    demo::FreeAnimationTrack(track);
  });
}

class TorusSceneRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Data() / "t21.dat")) GTEST_SKIP() << "no data build in " << Data();
  }
  static fs::path Data() { return fs::path(TOVEK_BINARY_DIR) / "data"; }

  // The scene as the timeline runs it (mode 13h, the frame buffer, the frame
  // timer, a DepthList of 500) with t21.dat and t22.dat as given; returns the
  // exit code. freeBefore and freeAfter bracket the scene.
  int RunScene(DemoProbe& probe, const std::string& texture, const std::string& shades) {
    // An empty string leaves the file unwritten, which is how a case asks for a missing file.
    if (!texture.empty()) probe.folder().Write("t21.dat", texture);
    if (!shades.empty()) probe.folder().Write("t22.dat", shades);
    return probe.RunUntilExit([&] {
      LoadTestTrigTables();
      demo::SetGraphicsMode();
      EXPECT_EQ(demo::AllocImagePixels(demo::FrameBuffer, 320, 200), 1);
      demo::SetDrawSurface(demo::FrameBuffer.pixels);
      demo::StartFrameTimer(60);
      demo::AllocDepthList(500);
      // Taken after the frame buffer and DepthList are allocated, so the comparison covers only
      // what the scene itself allocates.
      freeBefore = dos::FarMaxAvail();
      start = probe.machine().Now();
      // If the scene ends the program, nothing below runs and the measurements keep their initial
      // values; such cases can check only the exit code and console.
      demo::TorusScene(demo::SharedPicture);
      end = probe.machine().Now();
      for (const StringOp& op : probe.recorder().ops) presentedRows += op.dst.seg == 0xA000;
      freeAfter = dos::FarMaxAvail();
      shadesAfter = demo::ShadeTable;
      // Counts the non-zero pixels still in video memory, the picture left on the screen.
      for (int i = 0; i < 64000; ++i) lit += dos::bus().ReadByte(0xA000, uint16_t(i)) != 0;
      demo::ReadDac(dac);
      demo::StopFrameTimer();
    });
  }
  static std::string File(const char* name) { return Slurp((Data() / name).string()); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  uint32_t freeBefore = 0, freeAfter = 0;
  tovek::Nanos start = 0, end = 0;
  const uint8_t* shadesAfter = nullptr;
  int lit = 0;
  // Rows copied to video memory during the scene: 200 per frame presented.
  int presentedRows = 0;
  uint8_t dac[768] = {};
};

TEST_F(TorusSceneRun, EscMidFlightStillReleasesEverythingAndLeavesTheTexturesPalette) {
  tovek::MachineConfig config;
  // Key code 27 is Esc, pressed 3 s into the machine's time, well before the flight's end at about
  // 10 s.
  config.keys.push_back({tovek::Nanos(3'000'000'000), 27});
  DemoProbe probe(config);
  const std::string texture = File("t21.dat");
  ASSERT_EQ(RunScene(probe, texture, File("t22.dat")), 0);
  EXPECT_EQ(demo::AbortRequested, 1);
  EXPECT_LT(double(end - start) / 1e9, 4.0);
  EXPECT_EQ(freeAfter, freeBefore) << "every block of the scene released";
  EXPECT_EQ(shadesAfter, nullptr);
  EXPECT_GT(lit, 5000) << "the last frame drawn stays on the screen";
  // The palette at the end of the PCX file, as 6-bit values.
  const std::string palette = texture.substr(texture.size() - 768);
  // The cast comes before the shift because char may be signed: byte 255 has to become 63, not a
  // negative number.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], uint8_t(palette[size_t(i)]) >> 2) << i;
}

TEST_F(TorusSceneRun, TheFlightLastsSixHundredTicks) {
  DemoProbe probe;
  ASSERT_EQ(RunScene(probe, File("t21.dat"), File("t22.dat")), 0);
  EXPECT_EQ(demo::AbortRequested, 0);
  // Entry 599 is due 599 / 60 s after the start and drawn then.
  EXPECT_NEAR(double(end - start) / 1e9, 599 / 60.0, 0.06);
  // Drawing costs the machine nothing but the presenting copy, which fits in a
  // tick: every entry is shown, 60 frames per second.
  EXPECT_EQ(presentedRows, 600 * 200);
  EXPECT_EQ(freeAfter, freeBefore);
  // At entry 599 the torus centre is at column 439, 120 columns beyond the last one, 319.
  EXPECT_EQ(lit, 0) << "the torus has flown off the right edge";
}

TEST_F(TorusSceneRun, MissingAndDamagedFilesEndWithTheirMessages) {
  struct Case {
    const char* what;
    std::string texture, shades;  // empty: the file is missing
    int code;
    const char* message;
  };
  const std::string texture = File("t21.dat"), shades = File("t22.dat");
  // A PCX header takes 128 bytes, so 100 cut it short; dropping 300 bytes breaks into the 768 of
  // the palette at the end. A short t22.dat, by contrast, is accepted and the scene runs.
  const Case cases[] = {
      {"no t21.dat", "", shades, 255, "Fichero no encontrado\r\n"},
      {"t21.dat cut inside its header", texture.substr(0, 100), shades, 255,
       "Fichero no encontrado\r\n"},
      {"t21.dat without its palette", texture.substr(0, texture.size() - 300), shades, 255,
       "Fichero no encontrado\r\n"},
      {"no t22.dat", texture, "", 255, "Error interno\r\n"},
      {"t22.dat of 1000 bytes: the rest reads as 255", texture, shades.substr(0, 1000), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tovek::MachineConfig config;
    config.keys.push_back({tovek::Nanos(2'000'000'000), 27});  // a short flight will do
    // A new probe for each case, so that files written for one are not there for the next.
    DemoProbe probe(config);
    EXPECT_EQ(RunScene(probe, c.texture, c.shades), c.code);
    // Compared whole, so the message must be the only output, and the accepted short file must
    // print nothing.
    EXPECT_EQ(probe.console, c.message);
  }
}

}  // namespace
}  // namespace demo_test
