/*
 * Turns each refresh into an RGB picture and writes it either down a pipe to ffmpeg or into a y4m
 * file with a wav beside it. Open chooses between the two, and Refresh feeds the choice. Finish
 * pads the sound to the length of the frames and, with ffmpeg, runs it a second time to join the
 * temporary video and sound. A failed write only sets a flag, which stops further frames and is
 * reported by Finish.
 */
#include "host/recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/progress_line.h"

namespace tovek {
namespace {

// The suffix must be given in lower case, as only the characters of s are lowered: "clip.MP4" ends
// with ".mp4".
bool EndsWith(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(uint8_t(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  return std::filesystem::path(path).replace_extension(extension).string();
}

// ffmpeg reads a name that starts with '-' or holds ':' as something else; the
// file: protocol makes any name a plain file.
std::string FileArgument(const std::string& path) {
  return "file:" + path;
}

// BT.601 studio range, as players expect of 4:2:0 video.
void RgbToYuv420(const RgbImage& image, std::vector<uint8_t>& out) {
  int w = image.width, h = image.height;
  // Three planes in a row: Y at full size, then U and V at half the width and height. A 320x240
  // picture takes 76,800 + 2 * 19,200 = 115,200 bytes.
  out.resize(size_t(w * h + 2 * (w / 2) * (h / 2)));
  uint8_t* y = out.data();
  uint8_t* u = y + w * h;
  uint8_t* v = u + (w / 2) * (h / 2);
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* p = &image.rgb[size_t(i) * 3];
    // The weights sum to 220, so white gives (255 * 220 + 128) / 256 = 219, plus 16 is 235; black
    // gives 16.
    y[i] = uint8_t((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) / 256 + 16);
  }
  for (int row = 0; row < h / 2; ++row) {
    for (int col = 0; col < w / 2; ++col) {
      // Colour is the mean of a 2x2 block, which places the sample at the block's centre, as the
      // C420jpeg tag in the y4m header says.
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = &image.rgb[size_t(((row * 2 + dy) * w + col * 2 + dx) * 3)];
          r += p[0];
          g += p[1];
          b += p[2];
        }
      }
      r /= 4, g /= 4, b /= 4;
      // Each row of weights sums to zero, so any grey gives exactly 128.
      u[row * (w / 2) + col] = uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
      v[row * (w / 2) + col] = uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
    }
  }
}

}  // namespace

Recorder::Recorder(std::string path, const ConsoleFont* font, std::string ffmpeg)
    : path_(std::move(path)), font_(font), ffmpeg_(std::move(ffmpeg)) {}

Recorder::~Recorder() {
  Abandon();
}

bool Recorder::Open(std::string& error, std::string& notice) {
  // access takes the path as it stands and does not search PATH.
  bool haveFfmpeg = !ffmpeg_.empty() && access(ffmpeg_.c_str(), X_OK) == 0;
  bool wantsY4m = EndsWith(path_, ".y4m");
  // "run.mp4" becomes "run.y4m" here. A path that already ends in .y4m takes the file route even
  // when ffmpeg is there.
  if (!wantsY4m && !haveFfmpeg) {
    path_ = WithExtension(path_, ".y4m");
    notice =
        "no ffmpeg: recording to " + path_ + " with its sound in " + WithExtension(path_, ".wav");
    wantsY4m = true;
  }
  useFfmpeg_ = !wantsY4m;
  started_ = lastProgress_ = std::chrono::steady_clock::now();

  if (!useFfmpeg_) {
    wavPath_ = WithExtension(path_, ".wav");
    y4m_ = std::fopen(path_.c_str(), "wb");
    if (!y4m_) {
      error = path_ + ": " + std::strerror(errno);
      return false;
    }
    std::fprintf(y4m_, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n", kScreenWidth, kAspectHeight,
                 kRefreshRateNumerator, kRefreshRateDenominator);
    if (!wav_.Open(wavPath_, AudioCapture::kRate, AudioCapture::kChannels, error)) {
      Abandon();
      return false;
    }
    audio_.AddOutput(&wav_);
    return true;
  }

  // The output must be writable before a long run starts.
  std::error_code ignored;
  // Must be asked before the probe, because opening for append creates a missing file. Append mode
  // also leaves the contents of an existing one alone.
  createdOutput_ = !std::filesystem::exists(path_, ignored);
  if (std::FILE* probe = std::fopen(path_.c_str(), "ab")) {
    std::fclose(probe);
  } else {
    error = path_ + ": " + std::strerror(errno);
    return false;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "tovek-record-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so tmpl is the folder from here on.
  if (!mkdtemp(tmpl.data())) {
    error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return false;
  }
  tempDir_ = tmpl;
  tempVideo_ = tempDir_ + "/video.mkv";
  tempAudio_ = tempDir_ + "/audio.wav";
  if (!wav_.Open(tempAudio_, AudioCapture::kRate, AudioCapture::kChannels, error)) {
    Abandon();
    return false;
  }
  audio_.AddOutput(&wav_);
  std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kAspectHeight);
  std::string rate =
      std::to_string(kRefreshRateNumerator) + "/" + std::to_string(kRefreshRateDenominator);
  // Raw video has no header, so size, pixel format and rate are told here and must match the bytes
  // Refresh writes: width * height * 3 for each frame. The pipe carries pictures only; the sound
  // waits in its own file.
  std::vector<std::string> argv = {
      ffmpeg_, "-nostdin",   "-hide_banner", "-loglevel", "error",
      "-f",    "rawvideo",   "-pix_fmt",     "rgb24",     "-video_size",
      size,    "-framerate", rate,           "-i",        "pipe:0",
      "-c:v",  "libx264",    "-preset",      "veryfast",  "-crf",
      "18",    "-pix_fmt",   "yuv420p",      "-y",        FileArgument(tempVideo_)};
  if (!encoder_.Start(argv, true, error)) {
    Abandon();
    return false;
  }
  return true;
}

void Recorder::StartAt(Nanos start) {
  // Finish counts the video's end from this same start, so picture and sound must share it.
  start_ = start;
  audio_.StartAt(start);
}

void Recorder::Refresh(const VideoFrame& frame) {
  if (failed_) return;
  RenderScreen(frame, font_, screen_);
  StretchToAspect(screen_, picture_);
  if (useFfmpeg_) {
    if (!encoder_.Write(picture_.rgb.data(), picture_.rgb.size())) failed_ = true;
  } else {
    WriteY4mFrame(picture_);
  }
  ++frames_;
  if (progress_) ShowProgress(frame.time, false);
}

void Recorder::WriteY4mFrame(const RgbImage& image) {
  RgbToYuv420(image, yuv_);
  if (std::fputs("FRAME\n", y4m_) < 0 ||
      std::fwrite(yuv_.data(), 1, yuv_.size(), y4m_) != yuv_.size()) {
    failed_ = true;
  }
}

void Recorder::ShowProgress(Nanos machineTime, bool last) {
  auto now = std::chrono::steady_clock::now();
  // At most two updates a second, except the last, which is shown regardless.
  if (!last && now - lastProgress_ < std::chrono::milliseconds(500)) return;
  lastProgress_ = now;
  double real = std::chrono::duration<double>(now - started_).count();
  double machine = double(machineTime) / double(kNanosPerSecond);
  char text[64];
  // 30 s of machine time recorded in 2 s shows as 15.0x.
  std::snprintf(text, sizeof text, ": %7.1f s, %5.1fx real time", machine,
                real > 0 ? machine / real : 0.0);
  ShowProgressLine("tovek: recording " + path_ + text);
  if (last) EndProgressLine();
}

void Recorder::EndProgress(Nanos end) {
  if (!progress_) return;
  ShowProgress(end, true);
  // Cleared so that a second call, such as the one in Finish, prints nothing.
  progress_ = false;
}

bool Recorder::Finish(Nanos end, std::string& error) {
  // The sound lasts exactly as long as the frames.
  Nanos videoEnd = start_ + Nanos(frames_ * uint64_t(kRefreshRateDenominator) *
                                  uint64_t(kNanosPerSecond) / uint64_t(kRefreshRateNumerator));
  // The length is multiplied out before the one division, so rounding does not add up over the
  // frames: at 70/1 Hz, 7 frames give 7 * 1,000,000,000 / 70 = 100,000,000 ns. The padding has to
  // come before the wav is closed.
  audio_.PadTo(videoEnd);
  EndProgress(end);
  bool ok = !failed_;
  std::string wavError;
  if (!wav_.Close(wavError)) {
    ok = false;
    error = wavError;
  }
  if (useFfmpeg_) {
    // The encoder must be done before the second ffmpeg run reads its file. An earlier wav error
    // is kept rather than replaced.
    const bool encoded = encoder_.Finish();
    // Frames that could not be written mean that it ended while they went to it.
    if ((!encoded || failed_) && error.empty())
      error = "ffmpeg ended with " + encoder_.ending() + " before the video was encoded";
    if (!encoded) ok = false;
    if (ok) {
      // The pictures are copied as already encoded; only the sound is encoded in this run.
      std::vector<std::string> mux = {ffmpeg_,
                                      "-nostdin",
                                      "-hide_banner",
                                      "-loglevel",
                                      "error",
                                      "-i",
                                      FileArgument(tempVideo_),
                                      "-i",
                                      FileArgument(tempAudio_),
                                      "-map",
                                      "0:v",
                                      "-map",
                                      "1:a",
                                      "-c:v",
                                      "copy",
                                      "-c:a",
                                      "aac",
                                      "-b:a",
                                      "192k"};
      if (EndsWith(path_, ".mp4") || EndsWith(path_, ".mov")) {
        // Moves the index to the front of the file, so that playback can begin before all of it is
        // loaded.
        mux.insert(mux.end(), {"-movflags", "+faststart"});
      }
      mux.insert(mux.end(), {"-y", FileArgument(path_)});
      std::string muxError;
      if (!RunToCompletion(mux, muxError)) {
        ok = false;
        error = "ffmpeg could not write " + path_ + ": " + muxError;
      }
    }
  } else if (y4m_) {
    // Buffered frames are flushed here, so a full disk may show only now. Clearing the pointer
    // keeps Abandon from closing the file again.
    if (std::fclose(y4m_) != 0) ok = false;
    y4m_ = nullptr;
    if (!ok && error.empty()) error = path_ + ": cannot write the video";
  }
  if (!ok) {
    Abandon();
    return false;
  }
  RemoveTemporaries();
  // From here the output is finished, and the destructor's Abandon must not delete it.
  createdOutput_ = false;
  return true;
}

// Ends the writers first, then deletes. The file pointer, the flag and the folder name are cleared
// on the way, so running it again deletes nothing more.
void Recorder::Abandon() {
  encoder_.Finish();
  std::string ignored;
  wav_.Close(ignored);
  if (y4m_) {
    std::fclose(y4m_);
    y4m_ = nullptr;
    std::remove(path_.c_str());
    std::remove(wavPath_.c_str());
  }
  // An output that was there before Open is not deleted.
  if (createdOutput_) std::remove(path_.c_str());
  createdOutput_ = false;
  RemoveTemporaries();
}

void Recorder::RemoveTemporaries() {
  // Empty when no folder was made or it is already gone.
  if (tempDir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(tempDir_, ignored);
  tempDir_.clear();
}

}  // namespace tovek
