/*
 * Checks sound from its source to the bytes of a WAV file. The fixture makes the file an output of
 * the capture, and the tests attach counting sources and advance the capture to absolute times in
 * nanoseconds. The file must be closed before its samples are read back and compared by position.
 * The last test drives the file writer alone and checks its header fields.
 */
#include "host/audio/audio_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

// A source whose every sample is its frame number, so positions show.
class CountingSource final : public AudioSource {
 public:
  CountingSource(int rate, int channels) : rate_(rate), channels_(channels) {}
  int sampleRate() const override { return rate_; }
  int channels() const override { return channels_; }
  void Render(int16_t* out, size_t frames) override {
    // The count carries on from one call to the next, so the values do not depend on how the
    // capture splits its requests. They start at 1, which tells the first sample from silence:
    // stereo frame 0 is 1, 2 and frame 1 is 3, 4.
    for (size_t i = 0; i < frames; ++i, ++next_)
      for (int c = 0; c < channels_; ++c)
        out[i * size_t(channels_) + size_t(c)] = int16_t(next_ * channels_ + c + 1);
  }

 private:
  int rate_, channels_;
  int next_ = 0;
};

std::vector<int16_t> Samples(const std::string& wav) {
  // Expects a closed file with a 44-byte header; the rest is 16-bit samples.
  std::string bytes = test::Slurp(wav);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

class AudioCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("tovek-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "a.wav").string();
    std::string error;
    ASSERT_TRUE(wav_.Open(path_, AudioCapture::kRate, AudioCapture::kChannels, error)) << error;
    capture_.AddOutput(&wav_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<int16_t> Close() {
    std::string error;
    EXPECT_TRUE(wav_.Close(error)) << error;
    return Samples(path_);
  }

  std::filesystem::path dir_;
  std::string path_;
  // Declared before the capture that holds its address, so it is destroyed after it.
  WavFile wav_;
  AudioCapture capture_;
};

TEST_F(AudioCaptureTest, SilenceUntilTheMusicStartsThenItsSamplesInStereo) {
  CountingSource mono22(22050, 1);
  capture_.AdvanceTo(100'000'000);  // 0.1 s of nothing
  capture_.Attach(&mono22);
  capture_.AdvanceTo(200'000'000);
  capture_.Attach(nullptr);
  capture_.PadTo(300'000'000);
  std::vector<int16_t> s = Close();
  ASSERT_EQ(s.size(), 2u * 13230);  // 0.3 s at 44.1 kHz
  EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 2 * 4410, [](int16_t v) { return v == 0; }));
  // Each 22.05 kHz mono sample fills two 44.1 kHz frames, on both channels.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(s[size_t(2 * (4410 + k))], k / 2 + 1) << k;
    EXPECT_EQ(s[size_t(2 * (4410 + k) + 1)], k / 2 + 1) << k;
  }
  // The last music frame: 4409 / 2 + 1 = 2205, the source's 2205th sample in 0.1 s.
  EXPECT_EQ(s[2 * (4410 + 4409)], 2205);
  EXPECT_TRUE(std::all_of(s.begin() + 2 * 8820, s.end(), [](int16_t v) { return v == 0; }));
  // The clocked pace is what the machine hears.
  EXPECT_EQ(wav_.frames(), 13230u);
}

TEST_F(AudioCaptureTest, StereoAt44100PassesThroughUnchanged) {
  CountingSource stereo(44100, 2);
  capture_.Attach(&stereo);
  capture_.AdvanceTo(10'000'000);
  EXPECT_EQ(capture_.FramesHeard(10'000'000), 441);
  std::vector<int16_t> s = Close();
  ASSERT_EQ(s.size(), 2u * 441);
  // Sample i is channel i % 2 of frame i / 2, which the source numbers i + 1.
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i], int16_t(i + 1));
}

TEST(WavFile, HeaderDescribesTheSamples) {
  auto path =
      (std::filesystem::temp_directory_path() / ("tovek-wav-" + std::to_string(getpid()))).string();
  WavFile wav;
  std::string error;
  ASSERT_TRUE(wav.Open(path, 22050, 1, error));
  wav.WriteSilence(100);
  ASSERT_TRUE(wav.Close(error));
  std::string b = test::Slurp(path);
  ASSERT_EQ(b.size(), 44u + 200);
  auto le32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(4), 36u + 200);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(24), 22050u);
  // Bytes per second: 22050 frames of one 2-byte sample.
  EXPECT_EQ(le32(28), 44100u);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(40), 200u);
  std::remove(path.c_str());
  EXPECT_FALSE(wav.Open("/nonexistent/x.wav", 44100, 2, error));
}

}  // namespace
}  // namespace tovek
