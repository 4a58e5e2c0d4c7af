// A recording made in parts at once. The machine is deterministic, so any
// stretch of a run can be had by a run of its own played ahead to its start
// (as --start-at does). This run goes through once, quickly, for the whole
// sound and the time of every refresh, while the first part is recorded
// beside it; then it cuts the rest of the refreshes into parts at refresh
// boundaries, runs tovek again for each part with an encoder of its own, all
// at once, and joins the parts without encoding them again
// (each begins a closed group of pictures; ffmpeg's concat with stream copy),
// with the whole run's sound as one stream beside them.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files/wav_file.h"
#include "host/recorder/part_run.h"
#include "host/recorder/recorder.h"
#include "host/recorder/recording.h"
#include "host/video/frame_pipeline.h"

namespace tovek {

class ParallelRecording final : public Recording {
 public:
  // Parts shorter than this are not worth a run and an encoder of their own.
  static constexpr uint64_t kMinPartFrames = 70;
  // A part split off a running one may be shorter: by then the encoders are
  // what is left of the run, and a core without one is idle.
  static constexpr size_t kMinSplitFrames = 12;
  // Refreshes a part goes on recording while a request to end earlier
  // reaches it (at a few tens of refreshes a second, within milliseconds).
  static constexpr size_t kAheadFrames = 4;

  // `runArguments`: this run's command line after the program's name, which
  // each part's run repeats (its encoder's settings among them). At most
  // `jobs` parts, their encoders sharing `cores`.
  ParallelRecording(std::string path, const ConsoleFont* font,
                    std::vector<std::string> runArguments, int jobs, int cores,
                    std::string ffmpeg = kFfmpegPath);
  ~ParallelRecording() override;

  bool Open(std::string& error, std::string& notice) override;
  AudioCapture& audio() override { return audio_; }
  void Refresh(const VideoFrame& frame) override;
  void StartAt(Nanos start) override;
  bool Finish(Nanos end, std::string& error) override;
  void Abandon() override;
  // Its files are made after the run, where Finish says what failed.
  bool failed() const override { return false; }
  void set_progress(bool on) override { progress_ = on; }
  void EndProgress(Nanos end) override;
  uint64_t frames() const override { return times_.size(); }
  uint64_t repeated() const override { return repeated_; }
  size_t parts() const override { return parts_; }
  // Each part split in two as soon as it starts, whether or not a core is
  // free: the tests' way to have a split happen every time.
  void set_split_every_part(bool on) { splitParts_ = on; }

 private:
  // Where each of `parts` parts begins, by frame, and then the end: parts of
  // about equal work for the encoder, of what is left after frame `from` (the
  // first part has recorded up to there already).
  std::vector<size_t> Cuts(size_t parts, size_t from) const;
  // A run for the part from refresh `from` to the first refresh at or after
  // `end`, its encoder with `threads` threads.
  bool StartPart(size_t from, Nanos end, int threads, std::string& error);
  // Every part's run ended at once.
  void StopParts();
  bool EncodeParts(std::string& error);
  // The parts' files in the order of `cuts`, which holds where each begins
  // and then the end.
  bool Join(const std::vector<size_t>& order, const std::vector<size_t>& cuts, std::string& error);
  void ShowProgress(const std::string& text, bool force);

  std::string path_;
  std::vector<std::string> runArguments_;
  int jobs_, cores_;
  std::string ffmpeg_;
  std::filesystem::path work_;  // hidden beside the recording, gone when it ends
  WavFile sound_;
  AudioCapture audio_;
  FramePipeline pipeline_;    // tells a repeat
  std::vector<Nanos> times_;  // of every refresh recorded
  // The parts' runs in the order they were started (the first with the
  // run); none moves.
  std::deque<PartRun> runs_;
  std::string startError_;  // why the first part's run did not start
  // The encoder's work up to and including each refresh: a repeat is
  // encoded in about half the time of a new picture.
  std::vector<uint64_t> effort_;
  uint64_t repeated_ = 0;
  Nanos start_ = 0;
  bool progress_ = false;
  bool splitParts_ = false;
  size_t parts_ = 1;
  // The quick run's start and end, and the last progress shown.
  std::chrono::steady_clock::time_point started_, timed_, lastProgress_;
};

}  // namespace tovek
