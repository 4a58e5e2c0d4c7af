// The recorder frontend: every machine refresh becomes a video frame at 4:3
// and the music becomes the sound track. With ffmpeg it writes H.264 + AAC
// (.mp4, .mkv, .mov) in one pass: 4:2:0 frames on one pipe, the sound on
// another, both during the run; otherwise, or when asked for .y4m, a Y4M video
// with a WAV beside it. Frames leave through a writer thread, so the machine
// goes on while the encoder works.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/audio_capture.h"
#include "host/files/output_file.h"
#include "host/files/output_paths.h"
#include "host/files/wav_output.h"
#include "host/recorder/block_writer.h"
#include "host/recorder/child_process.h"
#include "host/recorder/record_size.h"
#include "host/recorder/recording.h"
#include "host/video/frame_pipeline.h"
#include "machine/frontend.h"

namespace tovek {

constexpr const char* kFfmpegPath = "/usr/bin/ffmpeg";
// The VGA's refresh: 25.175 MHz over 800 x 449 pixel clocks.
constexpr int kRefreshRateNumerator = 125875;
constexpr int kRefreshRateDenominator = 1796;

// How ffmpeg encodes the picture: H.264 that looks like the screen, small
// enough to share.
std::vector<std::string> DefaultVideoCodec();

// The files a recording to `path` writes with the encoder `ffmpeg` (empty or
// not executable: none): the video, and the sound beside a Y4M video.
std::vector<PlannedOutput> RecordingOutputs(const std::string& path, const std::string& ffmpeg);

class Recorder final : public Recording {
 public:
  // `ffmpeg` is the encoder to use; empty or not executable means none.
  Recorder(std::string path, const ConsoleFont* font, std::string ffmpeg = kFfmpegPath,
           RecordSize size = {}, WindowScale scale = WindowScale::kSharp);
  ~Recorder() override;

  // ffmpeg's video codec arguments ("-c:v", ...), before Open.
  void set_video_codec(std::vector<std::string> arguments) { videoCodec_ = std::move(arguments); }
  // The picture alone, with its frames close behind the encoder: a part of
  // a parallel recording, whose sound is the whole run's, and whose machine
  // then tells by the refresh it has reached how far the encoding has come.
  // Before Open.
  void set_picture_only(bool on) { pictureOnly_ = on; }
  bool Open(std::string& error, std::string& notice) override;
  AudioCapture& audio() override { return audio_; }
  void Refresh(const VideoFrame& frame) override;
  void StartAt(Nanos start) override;
  bool Finish(Nanos end, std::string& error) override;
  void Abandon() override;
  bool failed() const override;

  const std::string& path() const { return path_; }
  uint64_t frames() const override { return frames_; }
  // Repeats are sent again as they were.
  uint64_t repeated() const override { return repeated_; }
  void set_progress(bool on) override { progress_ = on; }
  void EndProgress(Nanos end) override;

 private:
  class SoundPipe;

  bool StartEncoder(std::string& error);
  void ShowProgress(Nanos machineTime, bool last);
  bool FinishWriters(std::chrono::milliseconds patience);
  std::string WriteFailure() const;

  std::string path_;
  std::string ffmpeg_;
  RecordSize size_;
  WindowScale scale_;
  std::vector<std::string> videoCodec_ = DefaultVideoCodec();
  bool useFfmpeg_ = false;
  OutputFile file_;  // the encoder's output, or the Y4M video
  ChildProcess encoder_;
  std::unique_ptr<BlockWriter> video_;
  std::unique_ptr<SoundPipe> sound_;
  WavOutput wav_;  // the sound beside a Y4M video
  AudioCapture audio_;
  FramePipeline pipeline_;
  ScaleAxis across_, down_;
  std::string framePrefix_;  // "FRAME\n" in a Y4M file
  BlockPool pool_;
  Block last_;
  uint64_t frames_ = 0;
  uint64_t repeated_ = 0;
  Nanos start_ = 0;  // machine time of the first frame
  bool failed_ = false;
  bool progress_ = false;
  bool pictureOnly_ = false;
  std::chrono::steady_clock::time_point started_, lastProgress_;
};

}  // namespace tovek
