// The object scenes as a viewer watches them: screenshots of a headless run
// every 100 ms through the flying objects, both animated-object runs and the
// torus, each compared with the background of its scene. Where the timeline holds
// a picture on purpose (the wait for 1300h, the slides, the closing picture)
// no object is due; inside these scenes the object may leave the screen, but
// never for longer than a viewer waits for it to come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/video/palette_tables.h"
#include "tests/demo/whole_run_trace.h"
#include "tests/host/read_png.h"
#include "tests/mkdata/pcx_decoder.h"

namespace tovek::test {
namespace {

namespace fs = std::filesystem;

constexpr double kShotStep = 0.1;
constexpr double kLongestWithoutObject = 1.5;

struct ObjectScene {
  const char* name;
  const char* lastFile;  // the scene runs from its opening
  const char* background;
  bool blank;  // the screen is colour 0 of the background's palette instead
};

const ObjectScene kScenes[] = {
    {"flying objects", "\"t06.dat\"", "t11.dat", false},
    {"first animated object", "\"t12.dat\"", "t19.dat", false},
    {"torus", "\"t22.dat\"", "t21.dat", true},
    {"second animated object", "\"t20.dat\"", "t23.dat", false},
};

// From the opening of the last file the scene reads before its first frame
// (the flying objects read one mesh after another) to the next palette
// written after it: the scene's fade-out, or the next scene's picture.
struct SceneWindow {
  double start, end;
};

SceneWindow WindowOf(const std::vector<TraceEvent>& trace, const ObjectScene& scene) {
  const double start = FirstTime(trace, {"\"open\"", scene.lastFile});
  return {start, start < 0 ? -1 : FirstTime(trace, {"\"dac\""}, start + 0.1)};
}

// The data build's picture as the screen shows it under its own palette, or
// the blank screen of its colour 0.
RgbImage ShownBackground(const ObjectScene& scene) {
  const std::string bytes = Slurp(std::string(TOVEK_BINARY_DIR) + "/data/" + scene.background);
  mkdata::DecodedPcx picture = mkdata::DecodePcx(mkdata::Bytes(bytes.begin(), bytes.end()));
  if (scene.blank) {
    picture.width = 320;
    picture.height = 200;
    picture.pixels.assign(320 * 200, 0);
  }
  RgbImage shown{picture.width, picture.height, {}};
  for (uint8_t index : picture.pixels) {
    for (int c = 0; c < 3; ++c)
      shown.rgb.push_back(DacTo8Bit(uint8_t(picture.palette[size_t(index) * 3 + size_t(c)] >> 2)));
  }
  return shown;
}

int ObjectPixels(const RgbImage& shot, const RgbImage& background) {
  int pixels = 0;
  for (size_t i = 0; i + 2 < shot.rgb.size() && i + 2 < background.rgb.size(); i += 3) {
    pixels += shot.rgb[i] != background.rgb[i] || shot.rgb[i + 1] != background.rgb[i + 1] ||
              shot.rgb[i + 2] != background.rgb[i + 2];
  }
  return pixels;
}

struct Stretch {
  double from, to;
};

TEST(ObjectsInSight, NoObjectSceneShowsOnlyItsBackgroundForLongerThanASecondAndAHalf) {
  WholeRun plain = RunDistribution({});
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;

  const fs::path dir = fs::temp_directory_path() / ("tovek-in-sight-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Shot {
    size_t scene;
    double time;
    std::string path;
  };
  std::vector<Shot> shots;
  std::vector<std::string> options = {"--headless", "--no-screen"};
  for (size_t s = 0; s < std::size(kScenes); ++s) {
    const SceneWindow window = WindowOf(plain.trace, kScenes[s]);
    ASSERT_GT(window.start, 0) << kScenes[s].name;
    ASSERT_GT(window.end, window.start) << kScenes[s].name;
    for (double t = window.start; t < window.end; t += kShotStep) {
      shots.push_back({s, t, (dir / (std::to_string(shots.size()) + ".png")).string()});
      options.push_back("--screenshot");
      options.push_back(std::to_string(t) + "=" + shots.back().path);
    }
  }
  TovekRun run = RunTovek(options);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<RgbImage> backgrounds;
  for (const ObjectScene& scene : kScenes) backgrounds.push_back(ShownBackground(scene));
  std::vector<std::vector<Stretch>> empty(std::size(kScenes));
  for (size_t i = 0; i < shots.size(); ++i) {
    const Shot& shot = shots[i];
    std::optional<RgbImage> image = ReadPng(shot.path);
    ASSERT_TRUE(image) << shot.path;
    if (ObjectPixels(*image, backgrounds[shot.scene]) > 0) continue;
    std::vector<Stretch>& stretches = empty[shot.scene];
    const bool continues = i > 0 && shots[i - 1].scene == shot.scene && !stretches.empty() &&
                           stretches.back().to == shots[i - 1].time + kShotStep;
    if (continues) {
      stretches.back().to = shot.time + kShotStep;
    } else {
      stretches.push_back({shot.time, shot.time + kShotStep});
    }
  }
  fs::remove_all(dir);

  for (size_t s = 0; s < std::size(kScenes); ++s) {
    for (const Stretch& stretch : empty[s]) {
      EXPECT_LE(stretch.to - stretch.from, kLongestWithoutObject + 1e-6)
          << kScenes[s].name << ": only the background from " << stretch.from << " s to "
          << stretch.to << " s";
    }
  }
}

}  // namespace
}  // namespace tovek::test
