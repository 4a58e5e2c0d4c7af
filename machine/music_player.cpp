#include "machine/music_player.h"

#include <algorithm>
#include <condition_variable>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "machine/music_library_thread.h"
#include "machine/music_module_seal.h"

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

// A fresh module object of `file`, as the listener takes it, or nullptr when
// libopenmpt refuses it.
std::unique_ptr<openmpt::module> MakeModule(const std::vector<uint8_t>& file,
                                            MusicPlayer::Listener listener, int filterLength,
                                            std::ostream& log) {
  try {
    std::unique_ptr<openmpt::module> module;
    if (listener == MusicPlayer::Listener::kHeard) {
      module = std::make_unique<openmpt::module>(file, log, PlayOnceControls());
      module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, filterLength);
    } else {
      auto unheard = std::make_unique<openmpt::module_ext>(file, log, PlayOnceControls());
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
    return module;
  } catch (const openmpt::exception&) {
    return nullptr;
  }
}

}  // namespace

struct MusicPlayer::Opening {
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  std::unique_ptr<openmpt::module> module;
};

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
  if (listener_ == Listener::kNobody && KnownPlayableMusicModule(file_)) {
    OpenModuleAway();
    return true;
  }
  OpenModule();
  if (!module_) file_.clear();
  return module_ != nullptr;
}

void MusicPlayer::OpenModuleAway() {
  ForgetSong();
  auto opening = std::make_shared<Opening>();
  opening_ = opening;
  RunOnMusicLibraryThread([opening, file = file_, listener = listener_,
                           filterLength = output_.interpolationFilterLength] {
    // A log of its own: the player may be gone when this ends.
    std::ostream discard(nullptr);
    auto module = MakeModule(file, listener, filterLength, discard);
    std::lock_guard lock(opening->mutex);
    opening->module = std::move(module);
    opening->done = true;
    opening->ready.notify_all();
  });
}

bool MusicPlayer::TakeOpenedModule(bool wait) const {
  if (!opening_) return true;
  std::unique_ptr<openmpt::module> module;
  {
    std::unique_lock lock(opening_->mutex);
    if (!opening_->done && !wait) return false;
    opening_->ready.wait(lock, [this] { return opening_->done; });
    module = std::move(opening_->module);
  }
  opening_.reset();
  if (!module) {
    // Known to open, it did not: the song is silence from its start.
    file_.clear();
    owed_.clear();
    silent_ = true;
    lostWhileOpening_ = true;
    return true;
  }
  Adopt(std::move(module));
  std::vector<int16_t> scratch;
  for (size_t frames : owed_) {
    scratch.resize(frames * size_t(output_.channels));
    if (!RenderLocked(scratch.data(), frames)) break;
  }
  owed_.clear();
  return true;
}

void MusicPlayer::Adopt(std::unique_ptr<openmpt::module> module) const {
  marks_.push_back({0, PackMusicPosition(module->get_current_order(), module->get_current_row())});
  module_ = std::move(module);
}

bool MusicPlayer::TakeLostWhileOpening() {
  std::lock_guard lock(mutex_);
  return std::exchange(lostWhileOpening_, false);
}

void MusicPlayer::Unload() {
  std::lock_guard lock(mutex_);
  silent_ = false;
  file_.clear();
  ForgetSong();
}

void MusicPlayer::LoadSilence() {
  Unload();
  std::lock_guard lock(mutex_);
  silent_ = true;
}

bool MusicPlayer::loaded() const {
  std::lock_guard lock(mutex_);
  return module_ != nullptr || opening_ != nullptr;
}

bool MusicPlayer::playable() const {
  std::lock_guard lock(mutex_);
  return module_ != nullptr || opening_ != nullptr || silent_;
}

void MusicPlayer::Rewind() {
  std::lock_guard lock(mutex_);
  // A module not played since it was opened is at its beginning already:
  // opening costs more than the rest of the start-up (libopenmpt builds its
  // resampler's tables for every module object).
  if (opening_) {
    // Still being made, it is at its beginning: what was owed to it is not.
    owed_.clear();
    return;
  }
  if (!file_.empty() && (!module_ || touched_)) OpenModule();
}

void MusicPlayer::ForgetSong() {
  module_.reset();
  opening_.reset();
  owed_.clear();
  marks_.clear();
  rendered_ = 0;
  ended_ = false;
  touched_ = false;
}

void MusicPlayer::OpenModule() {
  ForgetSong();
  if (file_.empty()) return;
  // The tables are built once per process: a module object waits until the
  // warm-up has them rather than make them alongside it. A fresh module object
  // each time: seeking back would keep effect state (tempo, volumes) that the
  // beginning of the song does not set again.
  WaitForMusicLibraryTables();
  auto module = MakeModule(file_, listener_, output_.interpolationFilterLength, DiscardedLog());
  if (module) Adopt(std::move(module));
}

uint16_t MusicPlayer::PositionAt(int64_t framesHeard) const {
  std::lock_guard lock(mutex_);
  TakeOpenedModule(true);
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

size_t MusicPlayer::RenderChunk(int16_t* interleaved, size_t frames) const {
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

bool MusicPlayer::RenderLocked(int16_t* interleaved, size_t frames) const {
  const size_t channels = size_t(output_.channels);
  size_t done = 0;
  while (done < frames) {
    size_t step = std::min(frames - done, kChunkFrames);
    size_t got = module_ && !ended_ ? RenderChunk(interleaved + done * channels, step) : 0;
    if (got < step) {
      std::fill(interleaved + (done + got) * channels, interleaved + frames * channels, int16_t(0));
      return false;
    }
    done += got;
  }
  return true;
}

void MusicPlayer::Render(int16_t* interleaved, size_t frames) {
  const size_t channels = size_t(output_.channels);
  {
    std::lock_guard lock(mutex_);
    if (!TakeOpenedModule(false)) {
      // Nobody hears it: the samples are silence either way, and the module
      // object renders the same blocks once it is ready.
      owed_.push_back(frames);
      std::fill(interleaved, interleaved + frames * channels, int16_t(0));
      return;
    }
  }
  size_t done = 0;
  while (done < frames) {
    // In short steps, so that a reader of the position never waits long.
    size_t step = std::min(frames - done, kChunkFrames);
    std::lock_guard lock(mutex_);
    if (!RenderLocked(interleaved + done * channels, step)) {
      std::fill(interleaved + (done + step) * channels, interleaved + frames * channels,
                int16_t(0));
      return;
    }
    done += step;
  }
}

}  // namespace tovek
