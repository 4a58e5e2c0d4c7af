// scripts/song_end_level on runs made here: a recording of a tone that stops
// at a given moment and a trace whose MusicStop comes at another; the level
// is measured in the half second before MusicStop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scripts/run_script.h"

namespace tovek {
namespace {

// Writes a trace and a WAV recording for each case, hands both to the Python script and checks its
// exit status and text. Trace and Recording return the path of the file they wrote, and each case
// overwrites the files of the case before it, so a pair has to be used before the next is made.
// Status 0 stands for music that has died away, 1 for music still sounding and 2 for a run that
// cannot be measured.
constexpr int kRate = 44100;

class SongEndLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  }
  // Runs even after SetUp has skipped the test; removing a file that was not written is no error.
  void TearDown() override {
    std::filesystem::remove(Path(".jsonl"));
    std::filesystem::remove(Path(".wav"));
  }

  // The process id keeps test processes running side by side from writing over each other's files.
  static std::string Path(const char* suffix) {
    return (std::filesystem::temp_directory_path() /
            ("tovek-song-end-" + std::to_string(getpid()) + suffix))
        .string();
  }

  // A trace holding MusicStop at `stop` seconds (none when negative).
  static std::string Trace(double stop) {
    std::ofstream out(Path(".jsonl"));
    out << "{\"t\":0.000063,\"type\":\"music\",\"driver\":\"GUS\",\"function\":3}\n";
    if (stop >= 0)
      out << "{\"t\":" << stop << ",\"type\":\"music\",\"driver\":\"GUS\",\"function\":4}\n";
    out << "{\"t\":" << stop + 0.1 << ",\"type\":\"exit\",\"code\":0}\n";
    return Path(".jsonl");
  }

  // Stereo 16-bit PCM of `seconds`: a 440 Hz tone of peak `level` dBFS up to
  // `toneEnd`, silence after it.
  static std::string Recording(double seconds, double toneEnd, double level) {
    const uint32_t frames = uint32_t(seconds * kRate);
    std::ofstream out(Path(".wav"), std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the head of the data chunk make the 36.
    u32(36 + frames * 4);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out << "data";
    u32(frames * 4);
    // `level` sets the peak: -40 gives 327.67, and the RMS of such a sine lies 3 dB lower, at the
    // 43 dB named in the cases. A level above 0 would not fit the 16-bit samples.
    const double amplitude = 32767 * std::pow(10, level / 20);
    for (uint32_t i = 0; i < frames; ++i) {
      const double t = double(i) / kRate;
      const auto v =
          int16_t(t < toneEnd ? std::lround(amplitude * std::sin(2 * M_PI * 440 * t)) : 0);
      u16(uint16_t(v));
      u16(uint16_t(v));
    }
    return Path(".wav");
  }
};

TEST_F(SongEndLevel, PassesOnlyWhenTheMusicHasDiedAwayByMusicStop) {
  struct Case {
    const char* what;
    double toneEnd, level;
    int status;
  };
  // With MusicStop at 2.0 s the measured stretch begins at 1.5 s, so a tone ending at 1.8 s still
  // fills 0.3 s of it.
  const Case cases[] = {
      {"the tone ends a second before MusicStop", 1.0, -6, 0},
      {"the tone plays through MusicStop", 3.0, -6, 1},
      {"the tone ends 0.2 s before MusicStop, inside the half second", 1.8, -6, 1},
      {"a faint tone through MusicStop, 43 dB under full scale", 3.0, -40, 0},
      {"a tone at -30 dBFS through MusicStop", 3.0, -30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string recording = Recording(3.0, c.toneEnd, c.level);
    ScriptOutput out = RunScript("song_end_level", Trace(2.0) + " " + recording);
    EXPECT_EQ(out.status, c.status) << out.text;
    EXPECT_NE(out.text.find("MusicStop at 2.000 s"), std::string::npos) << out.text;
  }
}

TEST_F(SongEndLevel, SaysWhyARunCannotBeMeasured) {
  struct Case {
    const char* what;
    double stop, recorded;
    const char* message;
  };
  const Case cases[] = {
      {"no MusicStop in the trace", -1, 3.0, "no MusicStop"},
      {"the recording ends before MusicStop", 2.0, 1.5, "before MusicStop at 2.000 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tone lasts as long as the recording, so silence plays no part in the refusal.
    const std::string recording = Recording(c.recorded, c.recorded, -6);
    ScriptOutput out = RunScript("song_end_level", Trace(c.stop) + " " + recording);
    EXPECT_EQ(out.status, 2) << out.text;
    EXPECT_NE(out.text.find(c.message), std::string::npos) << out.text;
  }
}

}  // namespace
}  // namespace tovek
