// The module player behind the native music drivers: libopenmpt renders the
// song once from its beginning to its end, in the output format of the card,
// and records which order and row it reached at which frame, so that the
// driver can tell what is audible once it knows how many frames were heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "machine/audio_sink.h"

namespace openmpt {
class module;
}

namespace tovek {

// What a card puts out.
struct MusicOutput {
  int sampleRate = 44100;
  int channels = 2;                   // 1 or 2
  int interpolationFilterLength = 4;  // 1: nearest sample, no interpolation
  bool eightBit = false;              // the card's converter takes 8-bit samples
};

class MusicPlayer final : public AudioSource {
 public:
  // Frames rendered per step: the module object is touched in short steps so
  // that a reader of the position never waits long for the renderer.
  static constexpr size_t kChunkFrames = 256;

  explicit MusicPlayer(MusicOutput output);
  ~MusicPlayer() override;
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Whether the samples are heard. Nobody hearing them, the song is mixed
  // with its channels muted, in mono, into a buffer of the player's own, at
  // the card's rate and in the same steps, so
  // that it reaches every row at the same frame as when heard; what the
  // player then puts out is silence.
  enum class Listener { kHeard, kNobody };

  // Takes a module file; false (and nothing loaded) when it is not a module
  // that can be played. A module nobody hears that the build knows to be
  // playable is answered for at once: its module object is made on the music
  // library's thread, and what is rendered before it is ready is owed to it,
  // block by block, until a position is asked.
  bool Load(std::vector<uint8_t> file, Listener listener = Listener::kHeard);
  void Unload();
  // No module to play: the song is silence whose position advances as a song
  // at the default tempo would (six ticks of 125 BPM per row, 64 rows to a
  // pattern, orders counted up), so that what waits for the music goes on.
  void LoadSilence();
  bool loaded() const;
  // Once: whether a module answered for at once turned out not to open (the
  // song is then silence).
  bool TakeLostWhileOpening();
  // A module or the silence stands ready to start.
  bool playable() const;
  // Back to the beginning of the song, as if just loaded.
  void Rewind();
  // order << 8 | row of the song after `framesHeard` frames of it: the last row
  // reached at or before that frame. It stays at the last row once the song
  // has ended.
  uint16_t PositionAt(int64_t framesHeard) const;

  int sampleRate() const override { return output_.sampleRate; }
  int channels() const override { return output_.channels; }
  void Render(int16_t* interleaved, size_t frames) override;

 private:
  struct Mark {
    int64_t frame;
    uint16_t position;
  };

  // A module object being made on the music library's thread.
  struct Opening;

  // With mutex_ held, as are the rest.
  void ForgetSong();
  void OpenModule();
  void OpenModuleAway();
  // With mutex_ held: takes the module object being made once it is ready, or
  // at once when `wait`, and renders what is owed to it. False while it is
  // not ready. A module object that could not be made leaves silence.
  bool TakeOpenedModule(bool wait) const;
  void Adopt(std::unique_ptr<openmpt::module> module) const;
  // `frames` in steps of kChunkFrames, with mutex_ held; false once the song
  // has ended (the rest is then silence).
  bool RenderLocked(int16_t* interleaved, size_t frames) const;
  size_t RenderChunk(int16_t* interleaved, size_t frames) const;

  const MusicOutput output_;
  mutable std::mutex mutex_;
  Listener listener_ = Listener::kHeard;
  // What follows may change on a reader's first question while the module
  // object is still being made elsewhere: it is then taken and caught up.
  mutable std::vector<uint8_t> file_;
  mutable std::vector<int16_t> unheard_;  // where a song nobody hears is mixed
  mutable std::unique_ptr<openmpt::module> module_;
  mutable std::shared_ptr<Opening> opening_;
  mutable std::vector<size_t> owed_;  // blocks rendered before the module object was ready
  mutable bool ended_ = false;
  mutable bool silent_ = false;
  mutable bool touched_ = false;  // rendered from since it was opened
  mutable bool lostWhileOpening_ = false;
  mutable int64_t rendered_ = 0;
  mutable std::vector<Mark> marks_;  // ascending in frame and in position
};

// The position word: order index in the high byte, row in the low byte, kept
// below 8000h.
uint16_t PackMusicPosition(int order, int row);

}  // namespace tovek
