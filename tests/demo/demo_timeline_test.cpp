// The whole program in virtual time with the data build's files as loose files
// on C: and a stand-in for the launcher's driver gateway on INT 63h that plays
// a song of 7.68 s per order (120 ms per row) from MusicStart on.
#include <filesystem>

#include "demo/timeline/demo_main.h"
#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "machine/frontend.h"
#include "machine/vga.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

// The animated-object runs end when the last of their 1284 and 1200 key-frames,
// one per 60 Hz tick, has been drawn.
constexpr double kFirstAnimatedRun = 1283 / 60.0;
constexpr double kAnimatedRuns = (1283 + 1199) / 60.0;
// The torus flies for 600 ticks.
constexpr double kTorusSeconds = 600 / 60.0;

struct DriverCall {
  uint16_t function;
  double seconds;
};

class DemoTimeline : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path data = fs::path(TOVEK_BINARY_DIR) / "data";
    if (!fs::exists(data / "t18.dat")) GTEST_SKIP() << "no data build in " << data;
  }

  // Copies the data files except `missing` to C:, then runs the program.
  int RunDemo(DemoProbe& probe, const std::string& missing = "") {
    for (const auto& entry : fs::directory_iterator(fs::path(TOVEK_BINARY_DIR) / "data"))
      if (entry.path().extension() == ".dat" && entry.path().filename() != missing)
        fs::copy_file(entry.path(), fs::path(probe.folder().path()) / entry.path().filename());
    tovek::Machine& machine = probe.machine();
    return probe.RunUntilExit([&] {
      probe.recorder().record = false;
      dos::SetVector(0x63, dos::bus().MakeCallback(
                               [&](tovek::Bus& bus) {
                                 tovek::Registers& r = bus.regs();
                                 // Above the return address: the pushed function.
                                 uint16_t function = *reinterpret_cast<uint16_t*>(
                                     bus.Linear(r.ss, uint16_t(r.sp + 6)));
                                 double now = double(machine.Now()) / 1e9;
                                 calls.push_back({function, now});
                                 if (function == 3) musicStart = now;
                                 double rows = (now - musicStart) / 0.12;
                                 uint16_t position = uint16_t(int(rows) / 64 << 8 | int(rows) % 64);
                                 // A caller that asks again and again waits: let the
                                 // machine move on to its next event.
                                 machine.Poll(position != lastPosition);
                                 lastPosition = position;
                                 r.ax = position;
                               },
                               tovek::CallbackReturn::kIret));
      freeAtStart = dos::FarMaxAvail();
      demo::DemoProgram();
      freeAtEnd = dos::FarMaxAvail();
    });
  }

  std::vector<DriverCall> calls;
  double musicStart = 0;
  // DOS memory around the program: a scene that keeps a block shows here.
  uint32_t freeAtStart = 0, freeAtEnd = 0;
  uint16_t lastPosition = 0xFFFF;
};

TEST_F(DemoTimeline, NormalRunWaitsForTheCueShowsTheSlidesAndHoldsTheEndPicture) {
  DemoProbe probe;
  int code = RunDemo(probe);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(probe.console, "");
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().function, 3);
  EXPECT_EQ(calls.back().function, 4);
  // The wait for 1300h: order 19 begins at 19 x 7.68 s.
  double cue = 0;
  for (const DriverCall& c : calls)
    if (c.function == 13) cue = c.seconds;
  EXPECT_NEAR(cue - musicStart, 19 * 7.68, 0.13);
  // After the cue: the two animated-object runs, the first one's fade-out, the
  // title in and out, the torus's flight, the slides (0.23 s flash, 2.85 s hold,
  // 0.24 s fade each) and the end picture's 0.23 s flash and 12 s hold.
  double afterCue = calls.back().seconds - cue;
  EXPECT_NEAR(afterCue,
              kAnimatedRuns + 3 * 65 / 70.086 + kTorusSeconds + 6 * (16 + 17) / 70.086 + 6 * 2.85 +
                  16 / 70.086 + 12,
              0.5);
  EXPECT_EQ(probe.machine().vga().mode(), tovek::VideoMode::kGraphics);
  EXPECT_EQ(probe.modeSets, std::vector<uint8_t>{0x13});
  EXPECT_EQ(freeAtEnd, freeAtStart);
}

TEST_F(DemoTimeline, EscDuringTheTorusReleasesItsMemoryAndTheEndingFollows) {
  // The torus flies from the cue at 145.92 s, the first animated run and three
  // fades of 65 frames on.
  const double esc = 19 * 7.68 + kFirstAnimatedRun + 3 * 65 / 70.086 + 4.0;
  tovek::MachineConfig config;
  config.keys.push_back({tovek::Nanos(esc * 1e9), 27});
  DemoProbe probe(config);
  EXPECT_EQ(RunDemo(probe), 0);
  EXPECT_EQ(probe.console, "");
  EXPECT_EQ(freeAtEnd, freeAtStart) << "no block of the scene left";
  // No slide: after the current frame the closing picture's flash and hold.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, 4);
  EXPECT_NEAR(calls.back().seconds - esc, 16 / 70.086 + 12, 0.1);
}

TEST_F(DemoTimeline, MissingTrigTableEndsBeforeTheGraphicsMode) {
  DemoProbe probe;
  int code = RunDemo(probe, "t18.dat");
  EXPECT_EQ(code, 255);
  EXPECT_EQ(probe.console, "Fichero no encontrado\r\n");
  EXPECT_EQ(probe.machine().vga().mode(), tovek::VideoMode::kText);
  // Mode 13h is never set; the text mode the message needs is set again.
  EXPECT_EQ(probe.modeSets, std::vector<uint8_t>{0x03});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, 3);  // the music is left playing
}

TEST_F(DemoTimeline, MissingFourthSlideEndsAfterThreeSlides) {
  DemoProbe probe;
  int code = RunDemo(probe, "t03.dat");
  EXPECT_EQ(code, 255);
  EXPECT_EQ(probe.console, "Fichero no encontrado\r\n");
  EXPECT_EQ(probe.machine().vga().mode(), tovek::VideoMode::kText);
  EXPECT_EQ(probe.modeSets, (std::vector<uint8_t>{0x13, 0x03}));
  double cue = 0;
  for (const DriverCall& c : calls)
    if (c.function == 13) cue = c.seconds;
  double end = double(probe.machine().Now()) / 1e9;
  EXPECT_NEAR(end - cue,
              kAnimatedRuns + 3 * 65 / 70.086 + kTorusSeconds + 3 * ((16 + 17) / 70.086 + 2.85),
              0.4);
}

TEST_F(DemoTimeline, TooLittleMemoryForTheFrameBuffer) {
  tovek::MachineConfig config;
  config.memoryKb = 128;
  DemoProbe probe(config);
  int code = RunDemo(probe);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(probe.console, "No hay memoria suficiente\r\n");
  EXPECT_EQ(probe.machine().vga().mode(), tovek::VideoMode::kText);
  EXPECT_EQ(probe.modeSets, (std::vector<uint8_t>{0x13, 0x03}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, 3);  // the music is left playing
}

}  // namespace
}  // namespace demo_test
