#include "machine/music_player.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <ostream>
#include <string>
#include <thread>

namespace tovek {

namespace {

// libopenmpt reports what it parses on a log stream; the machine has no use
// for it.
std::ostream& DiscardedLog() {
  static std::ostream discard(nullptr);
  return discard;
}

std::map<std::string, std::string> PlayOnceControls() {
  return {
      {"play.at_end", "stop"},
      // The resampler follows the card, not an emulation of the Amiga's.
      {"render.resampler.emulate_amiga", "0"},
      // No random dither: a run sounds the same every time.
      {"dither", "0"},
  };
}

// The thread that makes a throwaway module object of nothing: libopenmpt
// refuses it, but only after it has built the tables every later object
// copies. The process joins it before it ends.
class MusicLibraryWarmUp {
 public:
  static MusicLibraryWarmUp& Get() {
    static MusicLibraryWarmUp warmUp;
    return warmUp;
  }
  ~MusicLibraryWarmUp() { Wait(); }
  MusicLibraryWarmUp(const MusicLibraryWarmUp&) = delete;
  MusicLibraryWarmUp& operator=(const MusicLibraryWarmUp&) = delete;

  void Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    thread_ = std::thread([] {
      // A log of its own: the process may be ending while this still runs.
      std::ostream discard(nullptr);
      try {
        openmpt::module nothing(std::vector<uint8_t>{}, discard);
      } catch (...) {
      }
    });
  }

  void Wait() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  MusicLibraryWarmUp() = default;

  std::mutex mutex_;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace

void StartMusicLibraryWarmUp() {
  MusicLibraryWarmUp::Get().Start();
}

uint16_t PackMusicPosition(int order, int row) {
  order = std::clamp(order, 0, 0x7F);
  row = std::clamp(row, 0, 0xFF);
  return uint16_t(order << 8 | row);
}

MusicPlayer::MusicPlayer(MusicOutput output) : output_(output) {}

MusicPlayer::~MusicPlayer() = default;

bool MusicPlayer::Load(std::vector<uint8_t> file, Listener listener) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  listener_ = listener;
  OpenModule();
  if (!module_) file_.clear();
  return module_ != nullptr;
}

void MusicPlayer::Unload() {
  std::lock_guard lock(mutex_);
  silent_ = false;
  file_.clear();
  module_.reset();
  marks_.clear();
  rendered_ = 0;
  ended_ = false;
}

void MusicPlayer::LoadSilence() {
  Unload();
  std::lock_guard lock(mutex_);
  silent_ = true;
}

bool MusicPlayer::loaded() const {
  std::lock_guard lock(mutex_);
  return module_ != nullptr;
}

bool MusicPlayer::playable() const {
  std::lock_guard lock(mutex_);
  return module_ != nullptr || silent_;
}

void MusicPlayer::Rewind() {
  std::lock_guard lock(mutex_);
  // A module not played since it was opened is at its beginning already:
  // opening costs more than the rest of the start-up (libopenmpt builds its
  // resampler's tables for every module object).
  if (!file_.empty() && (!module_ || touched_)) OpenModule();
}

void MusicPlayer::OpenModule() {
  module_.reset();
  marks_.clear();
  rendered_ = 0;
  ended_ = false;
  touched_ = false;
  if (file_.empty()) return;
  // The tables are built once per process: a module object waits until the
  // warm-up has them rather than make them alongside it.
  MusicLibraryWarmUp::Get().Wait();
  try {
    // A fresh module object each time: seeking back would keep effect state
    // (tempo, volumes) that the beginning of the song does not set again.
    std::unique_ptr<openmpt::module> module;
    if (listener_ == Listener::kHeard) {
      module = std::make_unique<openmpt::module>(file_, DiscardedLog(), PlayOnceControls());
      module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                               output_.interpolationFilterLength);
    } else {
      auto unheard =
          std::make_unique<openmpt::module_ext>(file_, DiscardedLog(), PlayOnceControls());
      auto* interactive = static_cast<openmpt::ext::interactive*>(
          unheard->get_interface(openmpt::ext::interactive_id));
      // A muted channel is not mixed, but its notes, effects and the song's
      // tempo go on as they would be heard. Its interpolation is then never
      // used and stays libopenmpt's own: choosing another rebuilds the
      // resampler's tables, a few milliseconds of the start-up.
      for (int channel = 0; interactive && channel < unheard->get_num_channels(); ++channel) {
        interactive->set_channel_mute_status(channel, true);
      }
      module = std::move(unheard);
    }
    module->set_repeat_count(0);
    marks_.push_back(
        {0, PackMusicPosition(module->get_current_order(), module->get_current_row())});
    module_ = std::move(module);
  } catch (const openmpt::exception&) {
    module_.reset();
  }
}

uint16_t MusicPlayer::PositionAt(int64_t framesHeard) const {
  std::lock_guard lock(mutex_);
  if (silent_) {
    // A row is 6 ticks of 2.5 / 125 s: 0.12 s, 3/25 of the rate in frames.
    constexpr int kRowsPerPattern = 64, kLastOrder = 0x7F;
    const int64_t framesPerRow = int64_t(output_.sampleRate) * 3 / 25;
    const int64_t rows = std::max<int64_t>(framesHeard, 0) / framesPerRow;
    if (rows >= int64_t(kLastOrder + 1) * kRowsPerPattern)
      return PackMusicPosition(kLastOrder, kRowsPerPattern - 1);
    return PackMusicPosition(int(rows / kRowsPerPattern), int(rows % kRowsPerPattern));
  }
  if (marks_.empty()) return 0;
  auto after = std::upper_bound(marks_.begin(), marks_.end(), framesHeard,
                                [](int64_t frame, const Mark& m) { return frame < m.frame; });
  if (after == marks_.begin()) return marks_.front().position;
  return std::prev(after)->position;
}

size_t MusicPlayer::RenderChunk(int16_t* interleaved, size_t frames) {
  touched_ = true;
  size_t done = 0;
  if (listener_ == Listener::kNobody) {
    unheard_.resize(frames);
    done = module_->read(output_.sampleRate, frames, unheard_.data());
    std::fill(interleaved, interleaved + done * size_t(output_.channels), int16_t(0));
  } else if (output_.channels == 1) {
    done = module_->read(output_.sampleRate, frames, interleaved);
  } else {
    done = module_->read_interleaved_stereo(output_.sampleRate, frames, interleaved);
  }
  if (done < frames) {
    // The song has ended. What the module reports from here on is its
    // start again, so no further marks are taken.
    ended_ = true;
  } else {
    rendered_ += int64_t(done);
    uint16_t position = PackMusicPosition(module_->get_current_order(), module_->get_current_row());
    if (position > marks_.back().position) marks_.push_back({rendered_, position});
  }
  if (output_.eightBit && listener_ == Listener::kHeard) {
    // The converter's 8 bits: the low byte of every sample is lost.
    for (size_t i = 0; i < done * size_t(output_.channels); ++i) {
      interleaved[i] = int16_t(int16_t(interleaved[i] >> 8) * 256);
    }
  }
  return done;
}

void MusicPlayer::Render(int16_t* interleaved, size_t frames) {
  const size_t channels = size_t(output_.channels);
  size_t done = 0;
  while (done < frames) {
    size_t step = std::min(frames - done, kChunkFrames);
    size_t got = 0;
    {
      std::lock_guard lock(mutex_);
      if (module_ && !ended_) got = RenderChunk(interleaved + done * channels, step);
    }
    if (got < step) {
      std::fill(interleaved + (done + got) * channels, interleaved + frames * channels, int16_t(0));
      return;
    }
    done += got;
  }
}

}  // namespace tovek
