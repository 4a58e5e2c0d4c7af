// A module nobody hears that the build knows to be playable: the player
// answers for it at once while its module object is made on the music
// library's thread, and what it renders meanwhile is owed, not lost.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "machine/music_library_thread.h"
#include "machine/music_module_seal.h"
#include "machine/music_player.h"

namespace tovek {
namespace {

using Listener = MusicPlayer::Listener;

const MusicOutput kGus{44100, 2, 4, false};
const MusicOutput kSb{22050, 1, 1, true};

std::vector<uint8_t> DemoModule() {
  std::ifstream in(std::string(TOVEK_DIST_DIR) + "/TOVEK.MOD", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Keeps the music library's thread busy until released, so that what is
// handed to it after waits.
class HeldLibraryThread {
 public:
  HeldLibraryThread() {
    RunOnMusicLibraryThread([future = release_.get_future().share()] { future.wait(); });
  }
  ~HeldLibraryThread() { Release(); }
  void Release() {
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> release_;
  bool released_ = false;
};

TEST(MusicModuleSeal, TheShippedModuleIsKnownAndNoChangedCopyOfIt) {
  std::vector<uint8_t> module = DemoModule();
  ASSERT_GT(module.size(), 1084u);
  EXPECT_TRUE(KnownPlayableMusicModule(module));
  std::vector<uint8_t> changed = module;
  changed[changed.size() / 2] ^= 1;
  EXPECT_FALSE(KnownPlayableMusicModule(changed));
  EXPECT_FALSE(KnownPlayableMusicModule({module.begin(), module.end() - 1}));
  EXPECT_FALSE(KnownPlayableMusicModule({}));
}

TEST(MusicPlayer, AKnownModuleNobodyHearsGivesTheSamePositionsWhenItsObjectComesLate) {
  const std::vector<uint8_t> module = DemoModule();
  const size_t blockSizes[] = {1, 37, 256, 300, 1024, 4410, 5000};
  for (const MusicOutput& output : {kGus, kSb}) {
    SCOPED_TRACE(output.channels == 2 ? "GUS" : "SB");
    // The same blocks into a player that opened the module at once (heard:
    // positions are the same whoever hears them) and one whose module object
    // is made only after half of them.
    MusicPlayer atOnce(output), late(output);
    ASSERT_TRUE(atOnce.Load(module, Listener::kHeard));
    std::vector<int16_t> buffer(5000 * 2, 7);
    int64_t total = 0;
    {
      HeldLibraryThread held;
      ASSERT_TRUE(late.Load(module, Listener::kNobody));
      EXPECT_TRUE(late.loaded());
      EXPECT_TRUE(late.playable());
      for (size_t i = 0; i < 40; ++i) {
        const size_t frames = blockSizes[i % std::size(blockSizes)];
        atOnce.Render(buffer.data(), frames);
        late.Render(buffer.data(), frames);
        const auto samples = std::ptrdiff_t(frames) * output.channels;
        EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + samples, 0), samples);
        total += int64_t(frames);
      }
    }
    ASSERT_GT(atOnce.PositionAt(total), 0);
    for (size_t i = 0; i < 40; ++i) {
      const size_t frames = blockSizes[i % std::size(blockSizes)];
      atOnce.Render(buffer.data(), frames);
      late.Render(buffer.data(), frames);
      total += int64_t(frames);
      ASSERT_EQ(late.PositionAt(total), atOnce.PositionAt(total)) << "frame " << total;
    }
    for (int64_t frame = 0; frame < total; frame += 997) {
      ASSERT_EQ(late.PositionAt(frame), atOnce.PositionAt(frame)) << "frame " << frame;
    }
    EXPECT_FALSE(late.TakeLostWhileOpening());
  }
}

TEST(MusicPlayer, AKnownModuleAskedWhereItIsWhileItsObjectIsMadeWaitsForIt) {
  const std::vector<uint8_t> module = DemoModule();
  MusicPlayer atOnce(kGus), late(kGus);
  ASSERT_TRUE(atOnce.Load(module, Listener::kHeard));
  std::vector<int16_t> buffer(2 * 44100);
  HeldLibraryThread held;
  ASSERT_TRUE(late.Load(module, Listener::kNobody));
  atOnce.Render(buffer.data(), 44100);
  late.Render(buffer.data(), 44100);
  auto asked = std::async(std::launch::async, [&] { return late.PositionAt(44100); });
  EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  held.Release();
  EXPECT_EQ(asked.get(), atOnce.PositionAt(44100));
}

TEST(MusicPlayer, AKnownModuleRewoundOrUnloadedBeforeItsObjectIsReady) {
  const std::vector<uint8_t> module = DemoModule();
  MusicPlayer fresh(kGus), rewound(kGus), unloaded(kGus);
  ASSERT_TRUE(fresh.Load(module, Listener::kHeard));
  std::vector<int16_t> buffer(2 * 88200);
  {
    HeldLibraryThread held;
    ASSERT_TRUE(rewound.Load(module, Listener::kNobody));
    ASSERT_TRUE(unloaded.Load(module, Listener::kNobody));
    rewound.Render(buffer.data(), 88200);
    unloaded.Render(buffer.data(), 88200);
    rewound.Rewind();
    unloaded.Unload();
  }
  fresh.Render(buffer.data(), 44100);
  rewound.Render(buffer.data(), 44100);
  EXPECT_EQ(rewound.PositionAt(44100), fresh.PositionAt(44100));
  EXPECT_EQ(rewound.PositionAt(88200), fresh.PositionAt(88200));
  EXPECT_FALSE(unloaded.loaded());
  EXPECT_EQ(unloaded.PositionAt(44100), 0);
}

}  // namespace
}  // namespace tovek
