#include "host/recorder/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_options.h"
#include "host/recorder/progress_line.h"

namespace tovek {
namespace {

// Bytes that may wait for the encoder: a few dozen frames of video, and many
// seconds of sound (both are taken as the encoder interleaves them).
constexpr size_t kVideoQueueLimit = 32 << 20;
// Frames queued in ffmpeg's reading of the picture.
constexpr int kEncoderQueueFrames = 64;
// A picture alone waits for no sound: a few frames on the way keep the
// encoder busy, and the machine close behind it.
constexpr int kPictureOnlyEncoderQueueFrames = 8;
constexpr size_t kPictureOnlyQueueFrames = 16;
constexpr size_t kSoundQueueLimit = 4 << 20;
constexpr size_t kSoundBlockBytes = 16 << 10;  // 93 ms
// The encoder takes the two inputs in step and waits for the one behind, so
// the sound must keep up with the frames even where nothing plays: silence is
// written up to this far behind each refresh (the music itself is never that
// late; it is rendered up to the present at every step of the machine).
constexpr Nanos kSilenceLag = 100'000'000;
// How long the encoder may take for the frames it still holds once the run is
// over: a few seconds of encoding at most, unless it is stalled.
constexpr std::chrono::seconds kEncoderPatience{60};

std::string WithExtension(const std::string& path, const std::string& extension) {
  return std::filesystem::path(path).replace_extension(extension).string();
}

// ffmpeg reads a name that starts with '-' or holds ':' as something else; the
// file: protocol makes any name a plain file.
std::string FileArgument(const std::string& path) {
  return "file:" + path;
}

bool HaveEncoder(const std::string& ffmpeg) {
  return !ffmpeg.empty() && access(ffmpeg.c_str(), X_OK) == 0;
}

}  // namespace

// The sound on its way to the encoder's second input, gathered into blocks.
class Recorder::SoundPipe final : public PcmOutput {
 public:
  explicit SoundPipe(int fd) : writer_(fd, kSoundQueueLimit) {}
  void Write(const int16_t* interleaved, size_t frames) override {
    const auto* bytes = reinterpret_cast<const uint8_t*>(interleaved);
    pending_.insert(pending_.end(), bytes, bytes + frames * 4);
    if (pending_.size() >= kSoundBlockBytes) Flush();
  }
  bool Drain(std::chrono::milliseconds patience) {
    Flush();
    return writer_.Drain(patience);
  }
  bool Finish() {
    Flush();
    return writer_.Finish();
  }
  bool failed() const { return writer_.error() != 0; }
  void Abandon() {
    pending_.clear();
    writer_.Abandon();
  }

 private:
  void Flush() {
    if (pending_.empty()) return;
    writer_.Write(std::make_shared<const std::vector<uint8_t>>(std::move(pending_)));
    pending_.clear();
  }
  BlockWriter writer_;
  std::vector<uint8_t> pending_;
};

std::vector<std::string> DefaultVideoCodec() {
  return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
}

Recorder::Recorder(std::string path, const ConsoleFont* font, std::string ffmpeg, RecordSize size,
                   WindowScale scale)
    : path_(std::move(path)),
      ffmpeg_(std::move(ffmpeg)),
      size_(size),
      scale_(scale),
      pipeline_(font) {}

Recorder::~Recorder() {
  Abandon();
}

std::vector<PlannedOutput> RecordingOutputs(const std::string& path, const std::string& ffmpeg) {
  if (HasExtension(path, ".y4m") || !HaveEncoder(ffmpeg)) {
    const std::string video = HasExtension(path, ".y4m") ? path : WithExtension(path, ".y4m");
    const std::string sound = WithExtension(path, ".wav");
    return {{video, "--record " + video},
            {sound, "the sound of --record " + video + " (" + sound + ")"}};
  }
  return {{path, "--record " + path}};
}

bool Recorder::Open(std::string& error, std::string& notice) {
  bool haveFfmpeg = HaveEncoder(ffmpeg_);
  bool wantsY4m = HasExtension(path_, ".y4m");
  if (!wantsY4m && !haveFfmpeg) {
    path_ = WithExtension(path_, ".y4m");
    notice =
        "no ffmpeg: recording to " + path_ + " with its sound in " + WithExtension(path_, ".wav");
    wantsY4m = true;
  }
  useFfmpeg_ = !wantsY4m;
  started_ = lastProgress_ = std::chrono::steady_clock::now();

  if (!useFfmpeg_) {
    if (!file_.Create(path_, error)) return false;
    const int fd = ::open(file_.writingPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      error = path_ + ": " + std::strerror(errno);
      file_.Abandon();
      return false;
    }
    video_ = std::make_unique<BlockWriter>(fd, kVideoQueueLimit);
    char header[96];
    const int n =
        std::snprintf(header, sizeof header, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n",
                      size_.width, size_.height, kRefreshRateNumerator, kRefreshRateDenominator);
    video_->Write(std::make_shared<const std::vector<uint8_t>>(header, header + n));
    framePrefix_ = "FRAME\n";
    if (!wav_.Open(WithExtension(path_, ".wav"), AudioCapture::kRate, AudioCapture::kChannels,
                   error)) {
      Abandon();
      return false;
    }
    audio_.AddOutput(&wav_);
    return true;
  }

  // The output must be writable before a long run starts; the encoder writes
  // into the part file made here.
  if (!file_.Create(path_, error)) return false;
  if (!StartEncoder(error)) {
    Abandon();
    return false;
  }
  return true;
}

bool Recorder::StartEncoder(std::string& error) {
  const std::string size = std::to_string(size_.width) + "x" + std::to_string(size_.height);
  const std::string rate =
      std::to_string(kRefreshRateNumerator) + "/" + std::to_string(kRefreshRateDenominator);
  const std::string queue =
      std::to_string(pictureOnly_ ? kPictureOnlyEncoderQueueFrames : kEncoderQueueFrames);
  // -xerror: a file that could not be completed (its trailer not written on
  // a full disk) is a failure, not an end with status 0.
  std::vector<std::string> argv = {
      ffmpeg_, "-nostdin", "-hide_banner", "-xerror", "-loglevel", "error",
      // The picture: 4:2:0 frames at the refresh's rate.
      "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "yuv420p",
      "-video_size", size, "-framerate", rate, "-thread_queue_size", queue, "-i", "pipe:0"};
  if (!pictureOnly_) {
    // Known formats: nothing to probe for, so that opening one input never
    // waits for seconds of the other.
    argv.insert(argv.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar",
                             std::to_string(AudioCapture::kRate), "-ac",
                             std::to_string(AudioCapture::kChannels), "-thread_queue_size", "64",
                             "-i", "pipe:3", "-map", "0:v", "-map", "1:a"});
  }
  argv.insert(argv.end(), videoCodec_.begin(), videoCodec_.end());
  // The frames are studio-range BT.601, as made by the palette tables.
  argv.insert(argv.end(), {"-colorspace", "smpte170m", "-color_range", "tv"});
  if (!pictureOnly_) argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "192k"});
  if (HasExtension(path_, ".mp4") || HasExtension(path_, ".mov")) {
    argv.insert(argv.end(), {"-movflags", "+faststart"});
  }
  argv.insert(argv.end(), {"-y", FileArgument(file_.writingPath())});
  if (!encoder_.Start(argv, true, error, !pictureOnly_)) return false;
  const size_t frameBytes = size_t(size_.width) * size_t(size_.height) * 3 / 2;
  video_ = std::make_unique<BlockWriter>(
      encoder_.TakeInput(0),
      pictureOnly_ ? kPictureOnlyQueueFrames * frameBytes : kVideoQueueLimit);
  if (!pictureOnly_) {
    sound_ = std::make_unique<SoundPipe>(encoder_.TakeInput(3));
    audio_.AddOutput(sound_.get());
  }
  return true;
}

void Recorder::StartAt(Nanos start) {
  start_ = start;
  audio_.StartAt(start);
}

void Recorder::Refresh(const VideoFrame& frame) {
  if (failed_) return;
  if (frame.time > kSilenceLag) audio_.PadTo(frame.time - kSilenceLag);
  if (pipeline_.Take(frame) || !last_) {
    // Graphics and text have their own sizes: the axes follow the mode.
    if (across_.source != pipeline_.width()) {
      across_ = MakeScaleAxis(scale_, pipeline_.width(), size_.width);
      down_ = MakeScaleAxis(scale_, pipeline_.height(), size_.height);
    }
    const size_t bytes = size_t(size_.width) * size_t(size_.height) * 3 / 2;
    auto block = pool_.Take(framePrefix_.size() + bytes);
    std::copy(framePrefix_.begin(), framePrefix_.end(), block->begin());
    pipeline_.ToYuv420(across_, down_, block->data() + framePrefix_.size());
    last_ = std::move(block);
  } else {
    ++repeated_;
  }
  if (!video_->Write(last_)) failed_ = true;
  ++frames_;
  if (progress_) ShowProgress(frame.time, false);
}

void Recorder::ShowProgress(Nanos machineTime, bool last) {
  auto now = std::chrono::steady_clock::now();
  if (!last && now - lastProgress_ < std::chrono::milliseconds(500)) return;
  lastProgress_ = now;
  double real = std::chrono::duration<double>(now - started_).count();
  double machine = double(machineTime) / double(kNanosPerSecond);
  char text[64];
  std::snprintf(text, sizeof text, ": %7.1f s, %5.1fx real time", machine,
                real > 0 ? machine / real : 0.0);
  ShowProgressLine("tovek: recording " + path_ + text);
  if (last) EndProgressLine();
}

void Recorder::EndProgress(Nanos end) {
  if (!progress_) return;
  ShowProgress(end, true);
  progress_ = false;
}

bool Recorder::FinishWriters(std::chrono::milliseconds patience) {
  // A reader that takes nothing more (a stalled encoder) would hold a writer
  // for ever: it is ended first.
  bool stalled = false;
  if (sound_ && !sound_->Drain(patience) && !sound_->failed()) stalled = true;
  if (video_ && !video_->Drain(patience) && video_->error() == 0) stalled = true;
  if (stalled) encoder_.Kill();
  bool ok = !stalled;
  if (sound_ && !sound_->Finish()) ok = false;
  if (video_ && !video_->Finish()) ok = false;
  return ok;
}

bool Recorder::failed() const {
  return failed_ || (sound_ && sound_->failed()) || (video_ && video_->error() != 0) ||
         wav_.failed();
}

// What went wrong in writing the Y4M video or its sound.
std::string Recorder::WriteFailure() const {
  if (wav_.failed()) return wav_.failure();
  std::string text = path_ + ": cannot write the video";
  if (int error = video_ ? video_->error() : 0) text += std::string(": ") + std::strerror(error);
  return text;
}

bool Recorder::Finish(Nanos end, std::string& error) {
  // The sound lasts exactly as long as the frames.
  Nanos videoEnd = start_ + Nanos(frames_ * uint64_t(kRefreshRateDenominator) *
                                  uint64_t(kNanosPerSecond) / uint64_t(kRefreshRateNumerator));
  const bool failedBefore = failed();
  if (!failedBefore) audio_.PadTo(videoEnd);
  EndProgress(end);
  bool ok = FinishWriters(failedBefore ? std::chrono::seconds(0) : kEncoderPatience) && !failed();
  if (useFfmpeg_) {
    const bool encoded = encoder_.Finish(kEncoderPatience);
    // Frames that could not be written mean that it ended while they went to it.
    if (!encoded || !ok)
      error = "ffmpeg ended with " + encoder_.ending() + " before the video was encoded";
    if (!encoded) ok = false;
  } else {
    if (!ok) error = WriteFailure();
    if (ok && !wav_.Complete(error)) ok = false;
  }
  if (ok && !file_.Commit(error)) ok = false;
  if (!ok) {
    Abandon();
    return false;
  }
  return true;
}

void Recorder::Abandon() {
  // Nothing of it is wanted: the encoder need not take what is queued.
  encoder_.Kill();
  if (sound_) sound_->Abandon();
  if (video_) video_->Abandon();
  FinishWriters(std::chrono::seconds(0));
  encoder_.Finish();
  wav_.Abandon();
  file_.Abandon();
}

}  // namespace tovek
