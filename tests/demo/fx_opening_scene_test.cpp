// The opening scene in virtual time with the data build's pictures on C: and a
// stand-in for the driver gateway on INT 63h whose play position reaches the
// scene's end cue at a chosen read.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/fx/opening_scene.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/image_buffer.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/trig_tables.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/frame_timer.h"
#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "machine/vga.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

constexpr double kRefresh = 1 / 70.086;

struct SceneRun {
  int code = 0;
  double start = 0;              // machine time when OpeningScene begins
  double seconds = 0;            // and how long it runs
  std::vector<double> checks;    // machine time of every music position read
  std::vector<uint32_t> frames;  // FrameBuffer checksum at each of those reads
  int presents = 0;              // full frames copied to video memory
  int keyReads = 0;
  std::vector<std::vector<uint8_t>> tables;  // every DAC table written
  std::vector<uint8_t> windowAtFirstCheck;   // the FrameBuffer when the loop begins
  uint16_t abortRequested = 0;
  bool screenClear = false;  // video memory all 0 at the end
};

struct SceneSetup {
  int cueAtRead = 0;  // the read from which the position is 0728h; 0: never
  std::vector<tovek::ScriptedKey> keys;
  std::string missing;                           // a data file left out
  std::pair<std::string, std::string> replaced;  // a data file and its bytes
};

SceneSetup Stops(int cueAtRead, std::vector<tovek::ScriptedKey> keys = {}) {
  SceneSetup setup;
  setup.cueAtRead = cueAtRead;
  setup.keys = std::move(keys);
  return setup;
}

SceneSetup Without(std::string name) {
  SceneSetup setup;
  setup.missing = std::move(name);
  return setup;
}

SceneSetup Replacing(std::string name, std::string bytes) {
  SceneSetup setup;
  setup.replaced = {std::move(name), std::move(bytes)};
  return setup;
}

fs::path DataDir() {
  return fs::path(TOVEK_BINARY_DIR) / "data";
}

// Counts what the recorder saw while the scene ran.
void ReadRecorder(RecordingBus& recorder, SceneRun& run) {
  for (const StringOp& op : recorder.ops)
    run.presents += op.kind == 'M' && op.dst.seg == 0xA000 && op.count == 16000 && op.size == 4;
  for (auto [vector, ax] : recorder.interrupts) run.keyReads += vector == 0x21 && ax >> 8 == 0x06;
  for (const PortWrite& w : recorder.outs) {
    if (w.port == 0x3C8 && w.value == 0) run.tables.emplace_back();
    if (w.port == 0x3C9 && !run.tables.empty()) run.tables.back().push_back(w.value);
  }
}

struct SceneProbe {
  explicit SceneProbe(const SceneSetup& setup) : probe(Config(setup)) {
    for (const char* name : {"t13.dat", "t14.dat", "t18.dat"})
      if (name != setup.missing)
        fs::copy_file(DataDir() / name, fs::path(probe.folder().path()) / name);
    if (!setup.replaced.first.empty())
      probe.folder().Write(setup.replaced.first, setup.replaced.second);
  }
  static tovek::MachineConfig Config(const SceneSetup& setup) {
    tovek::MachineConfig config;
    config.keys = setup.keys;
    return config;
  }

  SceneRun Run(const SceneSetup& setup) {
    SceneRun run;
    tovek::Machine& machine = probe.machine();
    auto now = [&] { return double(machine.Now()) / 1e9; };
    run.code = probe.RunUntilExit([&] {
      probe.recorder().record = false;
      dos::SetVector(0x63, dos::bus().MakeCallback(
                               [&](tovek::Bus& bus) {
                                 run.checks.push_back(now());
                                 const uint8_t* p = bus.Linear(demo::FrameBuffer.pixels.seg, 0);
                                 uint32_t sum = 0;
                                 for (int i = 0; i < 64000; ++i) sum = sum * 31 + p[i];
                                 run.frames.push_back(sum);
                                 if (run.checks.size() == 1)
                                   run.windowAtFirstCheck.assign(p, p + 64000);
                                 bool cue = setup.cueAtRead != 0 &&
                                            int(run.checks.size()) >= setup.cueAtRead;
                                 bus.regs().ax = cue ? 0x0728 : 0x0727;
                               },
                               tovek::CallbackReturn::kIret));
      demo::LoadTrigTables();
      demo::SetGraphicsMode();
      ASSERT_EQ(demo::AllocImagePixels(demo::FrameBuffer, 320, 200), 1);
      demo::SetDrawSurface(demo::FrameBuffer.pixels);
      demo::ClearSurface(0);
      demo::StartFrameTimer(60);
      uint32_t freeBefore = dos::FarMaxAvail();
      probe.recorder().record = true;
      run.start = now();
      demo::OpeningScene();
      run.seconds = now() - run.start;
      probe.recorder().record = false;
      ReadRecorder(probe.recorder(), run);
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore) << "the scene keeps memory";
      run.abortRequested = demo::AbortRequested;
      const uint8_t* screen = probe.machine().memory().At(0xA000, 0);
      run.screenClear = std::count(screen, screen + 64000, 0) == 64000;
      demo::StopFrameTimer();
      demo::FreeImage(demo::FrameBuffer);
    });
    return run;
  }

  DemoProbe probe;
};

SceneRun RunOpening(const SceneSetup& setup) {
  SceneProbe scene(setup);
  return scene.Run(setup);
}

class OpeningScene : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(DataDir() / "t14.dat")) GTEST_SKIP() << "no data build in " << DataDir();
  }
};

// Tables the effect writes in its first f frames: none in frames 192 .. 255.
int EffectTables(int frames) {
  int tables = 0;
  for (int t = 0; t < frames; ++t) tables += t < 192 || t >= 256;
  return tables;
}

TEST_F(OpeningScene, SlidesInForTwoHundredFramesThenStopsAtWhatComesFirst) {
  constexpr uint8_t kEsc = 27;
  struct Case {
    const char* what;
    SceneSetup setup;
    int effectFrames;             // -1: between 1 and 319
    int positionReads, keyReads;  // with -1 above: both effectFrames + 1
    uint16_t aborted;
  };
  const Case cases[] = {
      {"no cue and no key: all 320 frames", Stops(0), 320, 320, 320, 0},
      {"the cue at the 101st check", Stops(101), 100, 101, 100, 0},
      {"Esc during the slide-in waits for the first check", Stops(0, {{1'000'000'000, kEsc}}), 0, 1,
       1, 1},
      // The key stays pending.
      {"cue and Esc at the first check: the music is asked first",
       Stops(1, {{1'000'000'000, kEsc}}), 0, 1, 0, 0},
      {"Esc during the effect", Stops(0, {{5'000'000'000, kEsc}}), -1, -1, -1, 1},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneRun run = RunOpening(c.setup);
    ASSERT_EQ(run.code, 0);
    int frames = run.presents - 201;  // the slide-in, and the cleared screen at the end
    if (c.effectFrames >= 0) {
      EXPECT_EQ(frames, c.effectFrames);
      EXPECT_EQ(int(run.checks.size()), c.positionReads);
      EXPECT_EQ(run.keyReads, c.keyReads);
    } else {
      EXPECT_GT(frames, 0);
      EXPECT_LT(frames, 320);
      EXPECT_EQ(int(run.checks.size()), frames + 1);
      EXPECT_EQ(run.keyReads, frames + 1);
    }
    // The panel's table, the picture's, the effect's, and FadeOutScreen's 51.
    EXPECT_EQ(int(run.tables.size()), 2 + EffectTables(frames) + 51);
    EXPECT_EQ(run.abortRequested, c.aborted);
    EXPECT_TRUE(run.screenClear);
    // One refresh for every frame: the panel's and the picture's tables, 200
    // of the slide-in, every effect frame, the fade's first wait and its 51
    // tables; reading the pictures takes a little, building the map nothing.
    EXPECT_NEAR(run.seconds, (3 + 200 + frames + 51) * kRefresh, 0.01) << frames << " frames";
  }
}

TEST_F(OpeningScene, EveryFrameTakesOneRefreshInEachPhase) {
  SceneRun run = RunOpening({});
  ASSERT_EQ(run.checks.size(), 320u);
  // The first check comes after the panel's table, the 200 frames of the
  // slide-in and the picture's table.
  EXPECT_NEAR(run.checks[0] - run.start, 202 * kRefresh, kRefresh);
  for (size_t t = 1; t < run.checks.size(); ++t)
    ASSERT_NEAR(run.checks[t] - run.checks[t - 1], kRefresh, 0.1 * kRefresh) << "frame " << t;
}

TEST_F(OpeningScene, PanelsFrameTheWindowAndTheColoursEndBlack) {
  SceneRun run = RunOpening({});
  ASSERT_EQ(run.code, 0);
  // When the loop begins the panels stand at both edges and the window
  // between them is still clear.
  const std::vector<uint8_t>& fb = run.windowAtFirstCheck;
  ASSERT_EQ(fb.size(), 64000u);
  int differing = 0, clearWindow = 0, lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 32; ++x) {
      differing += fb[size_t(y * 320 + x)] != fb[size_t(y * 320 + 288 + x)];
      lit += fb[size_t(y * 320 + x)] != 0;
    }
    for (int x = 32; x < 288; ++x) clearWindow += fb[size_t(y * 320 + x)] == 0;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(lit, 32 * 200) << "the panel uses no colour 0";
  EXPECT_EQ(clearWindow, 256 * 200);
  // Every frame is a new picture while the distortion moves.
  for (size_t t = 1; t < run.frames.size(); ++t) EXPECT_NE(run.frames[t], run.frames[t - 1]) << t;
  // The last table of the effect is black; FadeOutScreen then takes black to
  // black.
  ASSERT_EQ(run.tables.size(), 2u + 256u + 51u);
  for (size_t i = 2 + 255; i < run.tables.size(); ++i) {
    ASSERT_EQ(run.tables[i].size(), 768u);
    EXPECT_EQ(std::count(run.tables[i].begin(), run.tables[i].end(), 0), 768) << i;
  }
}

TEST_F(OpeningScene, TheSameFramesAndColoursOnEveryRun) {
  SceneRun first = RunOpening({});
  SceneRun second = RunOpening({});
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.tables, second.tables);
}

TEST_F(OpeningScene, AMissingOrDamagedPictureEndsWithFileNotFound) {
  std::string panel, picture;
  {
    std::ifstream in(DataDir() / "t13.dat", std::ios::binary);
    panel.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream in14(DataDir() / "t14.dat", std::ios::binary);
    picture.assign(std::istreambuf_iterator<char>(in14), {});
  }
  std::string fourBitPanel = panel;
  fourBitPanel[3] = 4;
  struct Case {
    const char* what;
    SceneSetup setup;
    bool slidIn;
  };
  const Case cases[] = {
      {"no panel", Without("t13.dat"), false},
      {"a panel of 4 bits per pixel", Replacing("t13.dat", fourBitPanel), false},
      {"no picture", Without("t14.dat"), true},
      {"a picture that ends in its pixels", Replacing("t14.dat", picture.substr(0, 5000)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneProbe scene(c.setup);
    SceneRun run = scene.Run(c.setup);
    EXPECT_EQ(run.code, 255);
    EXPECT_EQ(scene.probe.console, "Fichero no encontrado\r\n");
    EXPECT_EQ(scene.probe.machine().vga().mode(), tovek::VideoMode::kText);
    EXPECT_TRUE(run.checks.empty());
    double seconds = double(scene.probe.machine().Now()) / 1e9;
    if (c.slidIn) {
      EXPECT_GT(seconds, 200 * kRefresh);
    } else {
      EXPECT_LT(seconds, 0.2);
    }
  }
}

}  // namespace
}  // namespace demo_test
