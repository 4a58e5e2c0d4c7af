// The recorder frontend: every machine refresh becomes a video frame at 4:3 and
// the music becomes the sound track. With ffmpeg it writes H.264 + AAC (.mp4,
// .mkv); otherwise, or when asked for .y4m, a Y4M video with a WAV beside it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/audio_capture.h"
#include "host/child_process.h"
#include "host/frame_image.h"
#include "machine/frontend.h"

namespace tovek {

constexpr const char* kFfmpegPath = "/usr/bin/ffmpeg";
// The VGA's refresh: 25.175 MHz over 800 x 449 pixel clocks.
constexpr int kRefreshRateNumerator = 125875;
constexpr int kRefreshRateDenominator = 1796;

class Recorder final : public Frontend {
 public:
  // `ffmpeg` is the encoder to use; empty or not executable means none.
  Recorder(std::string path, const ConsoleFont* font, std::string ffmpeg = kFfmpegPath);
  ~Recorder() override;

  // Prepares the output; false with `error` when it cannot be written. May
  // change the path (.y4m without ffmpeg); `notice` then says so.
  bool Open(std::string& error, std::string& notice);
  AudioCapture& audio() { return audio_; }
  void Refresh(const VideoFrame& frame) override;
  // The recording begins with the refresh at machine time `start` (a run
  // played ahead to there) instead of at power-on.
  void StartAt(Nanos start);
  // Completes the file at machine time `end`; false with `error` on failure,
  // in which case nothing is left behind.
  bool Finish(Nanos end, std::string& error);
  // Drops everything written so far (a run that did not end normally).
  void Abandon();

  const std::string& path() const { return path_; }
  uint64_t frames() const { return frames_; }
  void set_progress(bool on) { progress_ = on; }
  // Shows the progress at the run's end and ends its line, before anything
  // else of the run's end is printed.
  void EndProgress(Nanos end);

 private:
  void WriteY4mFrame(const RgbImage& image);
  void ShowProgress(Nanos machineTime, bool last);
  void RemoveTemporaries();

  std::string path_;
  const ConsoleFont* font_;
  std::string ffmpeg_;
  bool useFfmpeg_ = false;
  std::string tempDir_, tempVideo_, tempAudio_, wavPath_;
  ChildProcess encoder_;
  std::FILE* y4m_ = nullptr;
  WavFile wav_;
  AudioCapture audio_;
  RgbImage screen_, picture_;
  std::vector<uint8_t> yuv_;
  uint64_t frames_ = 0;
  Nanos start_ = 0;  // machine time of the first frame
  bool failed_ = false;
  bool createdOutput_ = false;
  bool progress_ = false;
  std::chrono::steady_clock::time_point started_, lastProgress_;
};

}  // namespace tovek
