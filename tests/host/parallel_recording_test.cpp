// A recording made in parts at once decodes to the frames of one made in one
// pass, and has its sound sample for sample. At quantiser 0 the encoder
// keeps every 4:2:0 frame exactly, so any frame lost, repeated, shifted or
// cut at a part's edge shows.
#include "host/recorder/parallel_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

// The picture as raw 4:2:0 frames, or the sound as 16-bit samples, decoded.
std::string Decode(const std::string& recording, bool picture, const std::string& raw) {
  std::vector<std::string> args = {kFfmpegPath, "-nostdin", "-loglevel", "error", "-i", recording};
  if (picture) {
    args.insert(args.end(), {"-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo",
                             "-pix_fmt", "yuv420p"});
  } else {
    args.insert(args.end(), {"-map", "0:a", "-f", "s16le"});
  }
  args.insert(args.end(), {"-y", raw});
  std::string error;
  if (!RunToCompletion(args, error)) return "(" + error + ")";
  return test::Slurp(raw);
}

TEST(ParallelRecording, DecodesToTheFramesAndTheSoundOfARecordingInOnePass) {
  if (access(kFfmpegPath, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed";
  auto dir = std::filesystem::temp_directory_path() / ("tovek-parts-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The opening's first seconds: fades, the music starting, a picture held.
  const std::vector<std::string> common = {"--record-size", "320x240",  "--record-quality",
                                           "lossless",      "--preset", "ultrafast",
                                           "--time-limit",  "5.5"};
  constexpr size_t kFrameBytes = 320 * 240 * 3 / 2;
  for (const std::string container : {".mp4", ".mkv"}) {
    std::string frames, sound;  // of the recording in one pass
    // In one pass; in three parts; in three parts each split in two while
    // it runs, as a core come free splits the part that will end last.
    const std::vector<std::vector<std::string>> ways = {
        {"--jobs", "1"}, {"--jobs", "3"}, {"--jobs", "3", "--split-parts"}};
    // Three parts or more: a part that ends first may split another. Split
    // at once, the two parts started once the run is timed make four (the
    // first, recorded while the run was timed, may have passed its middle).
    const size_t joined[] = {0, 3, 5};
    for (size_t way = 0; way < ways.size(); ++way) {
      SCOPED_TRACE(container + " made with " + ways[way][1] + " job(s)" +
                   (ways[way].size() > 2 ? ", split" : ""));
      const std::string path = (dir / ("run" + container)).string();
      std::vector<std::string> args = {"--record", path, "--stats"};
      args.insert(args.end(), ways[way].begin(), ways[way].end());
      args.insert(args.end(), common.begin(), common.end());
      auto run = test::RunTovek(args);
      ASSERT_EQ(run.status, 124) << run.err;
      if (joined[way]) {
        size_t parts = 0;
        const size_t at = run.err.find("encoded in ");
        if (at != std::string::npos) parts = std::stoul(run.err.substr(at + 11));
        EXPECT_GE(parts, joined[way]) << run.err;
      } else {
        EXPECT_EQ(run.err.find("encoded in"), std::string::npos) << run.err;
      }
      // Only the recording is left.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
      const std::string picture = Decode(path, true, (dir / "frames.yuv").string());
      const std::string music = Decode(path, false, (dir / "sound.raw").string());
      for (const char* made : {"frames.yuv", "sound.raw"}) std::filesystem::remove(dir / made);
      std::filesystem::remove(path);
      if (frames.empty()) {
        // 5.5 s of refreshes and of sound.
        ASSERT_EQ(picture.size() % kFrameBytes, 0u) << picture.substr(0, 200);
        EXPECT_EQ(picture.size() / kFrameBytes, 386u);
        EXPECT_GT(music.size(), size_t(5 * 44100 * 4));
        frames = picture;
        sound = music;
        continue;
      }
      ASSERT_EQ(picture.size(), frames.size());
      for (size_t at = 0; at < frames.size(); at += kFrameBytes) {
        ASSERT_EQ(picture.compare(at, kFrameBytes, frames, at, kFrameBytes), 0)
            << "frame " << at / kFrameBytes;
      }
      EXPECT_TRUE(music == sound) << "the sound: " << music.size() << " bytes, not "
                                  << sound.size();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovek
