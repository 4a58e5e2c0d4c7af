// The music library's thread: jobs in the order handed over, busy until the
// last is done, and a forked process that does its music work itself.
#include "machine/music_library_thread.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/music_player.h"

namespace tovek {
namespace {

TEST(MusicLibraryThread, RunsJobsInTheirOrderAndIsBusyUntilTheLastEnds) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> last;
  RunOnMusicLibraryThread([released] { released.wait(); });
  for (int i = 0; i < 5; ++i) {
    RunOnMusicLibraryThread([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
  }
  RunOnMusicLibraryThread([&] { last.set_value(); });
  EXPECT_TRUE(MusicLibraryBusy());
  release.set_value();
  last.get_future().wait();
  WaitForMusicLibraryTables();
  for (int i = 0; i < 200 && MusicLibraryBusy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(MusicLibraryBusy());
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Forked while the thread works (the window's pass for its timeline is such
// a process), the child opens the module itself and answers. The fork comes
// a moment after the warm-up starts, while libopenmpt builds its tables: a
// child forked in the middle of that would wait for them for ever.
TEST(MusicLibraryThread, AProcessForkedWhileItWorksPlaysWithoutIt) {
  std::ifstream in(std::string(TOVEK_DIST_DIR) + "/TOVEK.MOD", std::ios::binary);
  const std::vector<uint8_t> module(std::istreambuf_iterator<char>(in), {});
  for (const auto delay : {std::chrono::microseconds(300), std::chrono::microseconds(0)}) {
    StartMusicLibraryWarmUp();
    RunOnMusicLibraryThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    std::this_thread::sleep_for(delay);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20);  // a child that waits for a thread it does not have ends
      MusicPlayer player(MusicOutput{44100, 2, 4, false});
      bool ok = player.Load(module, MusicPlayer::Listener::kNobody) && !MusicLibraryBusy();
      std::vector<int16_t> buffer(2 * 44100);
      for (int i = 0; i < 4; ++i) player.Render(buffer.data(), 44100);
      WaitForMusicLibraryTables();
      ok = ok && player.PositionAt(4 * 44100) > 0;
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace tovek
