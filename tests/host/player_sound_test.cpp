// The player's sound: heard while the run plays, by the clock while it is held
// or played ahead, the song going on without a frame repeated or lost and the
// frames heard counting on.
#include "host/player/player_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/counting_source.h"

namespace tovek {
namespace {

constexpr Nanos kMs = 1'000'000;

// A device: takes the song 50 frames ahead of what has been heard by then,
// and keeps the first frame of each chunk it took.
class Device final : public AudioSink {
 public:
  void Attach(AudioSource* source) override {
    source_ = source;
    attachedAt_ = now_;
    taken_ = 0;
  }
  int64_t FramesHeard(Nanos now) override {
    AdvanceTo(now);
    return source_ ? (now_ - attachedAt_) / kMs : 0;
  }
  void AdvanceTo(Nanos now) override {
    now_ = std::max(now_, now);
    if (!source_) return;
    const int64_t due = (now_ - attachedAt_) / kMs + 50;
    if (due <= taken_) return;
    std::vector<int16_t> chunk(size_t(due - taken_));
    source_->Render(chunk.data(), chunk.size());
    firsts.push_back(chunk[0]);
    taken_ = due;
  }
  std::vector<int16_t> firsts;

 private:
  AudioSource* source_ = nullptr;
  Nanos now_ = 0, attachedAt_ = 0;
  int64_t taken_ = 0;
};

TEST(PlayerSound, HeldMusicGoesOnFromWhatTheDeviceTookAndTheCountGoesOnWithIt) {
  Device device;
  PlayerSound sound(&device);
  test::CountingSource song(1000, 1);
  sound.AdvanceTo(0);
  sound.Attach(&song);
  sound.AdvanceTo(100 * kMs);
  EXPECT_EQ(sound.FramesHeard(100 * kMs), 100);
  // Held: the 150 frames the device took are heard (the last 50 while the
  // machine's clock stands), then the clock renders on from there, so what
  // the program is told stays with what the listener hears.
  sound.Hold(100 * kMs);
  EXPECT_EQ(sound.FramesHeard(100 * kMs), 150);
  sound.AdvanceTo(300 * kMs);
  EXPECT_EQ(sound.FramesHeard(300 * kMs), 350);
  EXPECT_EQ(sound.lastHeard(), 350);
  // Heard again from the next frame: none repeated, none lost.
  sound.Play(300 * kMs);
  sound.AdvanceTo(310 * kMs);
  EXPECT_EQ(device.firsts.back(), 350);
  EXPECT_EQ(sound.FramesHeard(400 * kMs), 450);
  // A fresh machine starts held, from nothing.
  sound.Restart();
  EXPECT_FALSE(sound.playing());
  EXPECT_EQ(sound.FramesHeard(0), 0);
  const size_t chunks = device.firsts.size();
  test::CountingSource second(1000, 1);
  sound.Attach(&second);
  sound.AdvanceTo(20 * kMs);
  EXPECT_EQ(sound.FramesHeard(20 * kMs), 20);
  EXPECT_EQ(device.firsts.size(), chunks);  // nothing was heard
}

TEST(PlayerSound, WithoutASinkToHearItTheMusicAlwaysGoesByTheClock) {
  PlayerSound sound(nullptr);
  test::CountingSource song(1000, 1);
  EXPECT_FALSE(sound.playing());
  sound.Attach(&song);
  sound.Play(0);
  EXPECT_FALSE(sound.playing());
  EXPECT_EQ(sound.FramesHeard(250 * kMs), 250);
}

}  // namespace
}  // namespace tovek
