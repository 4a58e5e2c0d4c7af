// The window under a virtual X server (Xvfb): the picture at 4:3, letterboxed
// when the window is not, and text drawn with the VGA font.
#include "host/window/window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "tests/host/player_run.h"
#include "tests/host/run_tovek.h"
#include "tests/support/xvfb.h"

namespace tovek {
namespace {

// The tests share one virtual X server, started before the first and stopped after the last, while
// the font is loaded anew for each. Tests that start the program as a process of its own pass it
// the same display through the environment.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<test::Xvfb>();
    // Set for this process before SDL is first used, so that its windows open on the virtual
    // server and not on the user's screen.
    if (server_->running()) setenv("DISPLAY", server_->display().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // SDL lets go of its connection while the server is still there; the other order would leave
    // it talking to a dead display.
    SDL_Quit();
    server_.reset();
  }
  void SetUp() override {
    // A machine without Xvfb skips the tests, but an installed server that fails to start is an
    // error.
    if (!test::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_->running()) << "Xvfb did not start";
    ASSERT_TRUE(DisplayAvailable()) << SDL_GetError();
    std::string error;
    font_ = LoadConsoleFont(kDefaultConsoleFont, error);
    ASSERT_TRUE(font_) << error;
  }

  // Shows `frame` in a window of the given size and reads it back.
  RgbImage Show(Window& window, const VideoFrame& frame, int width, int height) {
    window.Resize(width, height);
    // A resize takes effect in the X server some time after the call. 200 ms of pumping events
    // lets SDL learn the new size before the picture is drawn and read.
    for (int i = 0; i < 20; ++i) {
      SDL_PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    window.Refresh(frame);
    auto image = window.ReadPixels();
    // ASSERT cannot be used in a function that returns a value. A failed read therefore yields an
    // empty image, which callers notice by its size.
    EXPECT_TRUE(image.has_value());
    return image.value_or(RgbImage{});
  }

  static inline std::unique_ptr<test::Xvfb> server_;
  std::optional<ConsoleFont> font_;
};

// Blocks of 20 x 25 pixels, each its own colour.
VideoFrame TestPicture() {
  VideoFrame f;
  f.mode = VideoMode::kGraphics;
  // DAC values run from 0 to 63. Red and blue repeat every 64 entries, and green keeps the repeats
  // apart: entries 8 and 72 share red 8 and blue 55 but have green 2 and 18.
  for (int i = 0; i < 256; ++i) {
    f.dac[size_t(i * 3)] = uint8_t(i & 63);
    f.dac[size_t(i * 3 + 1)] = uint8_t((i >> 2) & 63);
    f.dac[size_t(i * 3 + 2)] = uint8_t(63 - (i & 63));
  }
  // Sixteen blocks across and eight down use the entries 8 to 135. The pixel at x 25, y 30 lies in
  // block 1 of row 1 and gets 1 + 16 + 8 = 25.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      f.pixels[size_t(y * 320 + x)] = uint8_t(x / 20 + (y / 25) * 16 + 8);
  return f;
}

// Points at the red, green and blue bytes of one pixel inside the image, so the image must outlive
// the pointer and the position must lie within it.
const uint8_t* At(const RgbImage& image, int x, int y) {
  return &image.rgb[size_t((y * image.width + x) * 3)];
}

SDL_Event KeyDown(SDL_Keycode key, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

// SDL keeps the text in a fixed array inside the event; snprintf cuts longer text to fit and
// always ends it with a zero.
SDL_Event TextInput(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

TEST_F(WindowTest, PictureFillsA4By3AreaAndIsLetterboxedWhenResized) {
  Window window(&*font_);
  std::string error;
  ASSERT_TRUE(window.Open(error)) << error;
  VideoFrame picture = TestPicture();
  RgbImage reference = RenderGraphicsScreen(picture);
  struct Case {
    int width, height;
    int x, y, w, h;  // where the picture must be
  };
  // The three windows are one that fits, one too wide and one too tall. At 960 x 480 the height
  // allows a picture 640 wide, which leaves 160 on each side; at 800 x 800 the width allows 600
  // rows, which leaves 100 above and below.
  for (Case c : {Case{640, 480, 0, 0, 640, 480},
                 {960, 480, 160, 0, 640, 480},
                 {800, 800, 0, 100, 800, 600}}) {
    RgbImage shown = Show(window, picture, c.width, c.height);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    // The middle of every block shows the block's colour.
    for (int by = 0; by < 8; ++by) {
      for (int bx = 0; bx < 16; ++bx) {
        // The centre of the block, scaled into the window. Block 2,1 has its centre at 50,37,
        // which at 960 x 480 is 160 + 50 * 2 = 260 across and 37 * 480 / 200 = 88 down.
        int sx = bx * 20 + 10, sy = by * 25 + 12;
        int wx = c.x + sx * c.w / 320, wy = c.y + sy * c.h / 200;
        for (int k = 0; k < 3; ++k) {
          // Centres lie far enough from the block edges that filtering does not mix in a
          // neighbour. The margin of 2 is for rounding.
          EXPECT_NEAR(At(shown, wx, wy)[k], At(reference, sx, sy)[k], 2)
              << c.width << "x" << c.height << " block " << bx << "," << by;
        }
      }
    }
    // Outside it, black bars.
    if (c.x > 0) {
      EXPECT_EQ(At(shown, c.x / 2, c.height / 2)[2], 0);
      EXPECT_EQ(At(shown, c.width - c.x / 2, c.height / 2)[2], 0);
    }
    if (c.y > 0) {
      EXPECT_EQ(At(shown, c.width / 2, c.y / 2)[2], 0);
      EXPECT_EQ(At(shown, c.width / 2, c.height - c.y / 2)[2], 0);
    }
  }
}

TEST_F(WindowTest, SharpScalingKeepsEdgesCrispAcrossAndFiltersOnlyTheRemainder) {
  // At 960 x 720 a 320 x 200 picture is 3 x 3.6: whole factors 3 x 3, then the
  // rows are filtered from 600 to 720.
  VideoFrame picture = TestPicture();
  struct Result {
    size_t colours = 0;
    bool crispAcross = true;  // every screen pixel's triple across is one colour
  };
  // Each scale gets a window of its own, since the scale is given when the window is made.
  auto measure = [&](WindowScale scale) {
    Window window(&*font_, scale);
    std::string error;
    EXPECT_TRUE(window.Open(error)) << error;
    RgbImage shown = Show(window, picture, 960, 720);
    Result r;
    std::set<uint32_t> colours;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const uint8_t* p = At(shown, x, y);
        colours.insert(uint32_t(p[0] << 16 | p[1] << 8 | p[2]));
        // At 960 columns each picture pixel is three wide, and x - x % 3 is the first column of
        // its triple: column 7 is compared with column 6.
        const uint8_t* first = At(shown, x - x % 3, y);
        if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) r.crispAcross = false;
      }
    }
    r.colours = colours.size();
    return r;
  };
  Result nearest = measure(WindowScale::kNearest);
  Result sharp = measure(WindowScale::kSharp);
  Result smooth = measure(WindowScale::kSmooth);
  EXPECT_TRUE(nearest.crispAcross);
  // 16 x 8 blocks make at most 128 colours, and nearest scaling can only repeat them.
  EXPECT_LE(nearest.colours, 128u);  // the picture's own colours
  EXPECT_TRUE(sharp.crispAcross);
  EXPECT_FALSE(smooth.crispAcross);
  // Sharp scaling blends between rows only, smooth scaling between columns as well, so smooth must
  // produce more mixed colours.
  EXPECT_LT(sharp.colours, smooth.colours);
}

// Both keys are sent to the same window in turn: F11 goes to fullscreen and Alt+Enter comes back,
// so the second case depends on the first.
TEST_F(WindowTest, FullscreenHidesThePointer) {
  Window window(&*font_);
  std::string error;
  ASSERT_TRUE(window.Open(error)) << error;
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  struct Case {
    SDL_Event key;
    int cursor;
  } cases[] = {{KeyDown(SDLK_F11), SDL_DISABLE}, {KeyDown(SDLK_RETURN, KMOD_LALT), SDL_ENABLE}};
  for (const Case& c : cases) {
    SDL_Event key = c.key, quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&key);
    // The quit event queued behind the key makes Run return once the key has been handled; without
    // it the loop would go on, as `finished` stays false.
    SDL_PushEvent(&quit);
    std::atomic<bool> finished{false};
    window.Run(finished);
    // SDL_QUERY asks for the pointer's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.cursor);
    // Changing to and from fullscreen can leave window events behind, which must not run into the
    // next case.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

TEST_F(WindowTest, TextModeIsDrawnWithTheVgaFont) {
  Window window(&*font_);
  std::string error;
  ASSERT_TRUE(window.Open(error)) << error;
  VideoFrame text;
  text.mode = VideoMode::kText;
  // Attribute 07h draws in colour 7. A DAC level of 42 out of 63 is about 170 out of 255, just
  // above the 160 that counts as lit below.
  text.dac[0x07 * 3] = text.dac[0x07 * 3 + 1] = text.dac[0x07 * 3 + 2] = 42;
  std::string line = "Hola, \xA8qu\x82 tal? \xDB\xB1";
  for (int row = 0; row < 25; ++row) {
    for (size_t i = 0; i < line.size(); ++i) {
      text.text[(size_t(row) * 80 + i) * 2] = uint8_t(line[i]);
      text.text[(size_t(row) * 80 + i) * 2 + 1] = 0x07;
    }
  }
  // At 640 x 480, columns map one to one: each glyph row's bits must appear
  // in the window's rows for it.
  RgbImage shown = Show(window, text, 640, 480);
  ASSERT_EQ(shown.width, 640);
  int mismatches = 0, lit = 0;
  for (int row = 0; row < 25; ++row) {
    for (size_t i = 0; i < line.size(); ++i) {
      uint8_t c = uint8_t(line[i]);
      // The first and last rows of the glyph are left out, because the comparison with both
      // neighbours would read outside its 16 rows.
      for (int glyphRow = 1; glyphRow < 15; ++glyphRow) {
        uint8_t bits = font_->rows[size_t(c * 16 + glyphRow)];
        // Only rows equal to both neighbours survive linear filtering unmixed.
        if (bits != font_->rows[size_t(c * 16 + glyphRow - 1)] ||
            bits != font_->rows[size_t(c * 16 + glyphRow + 1)]) {
          continue;
        }
        // The 400 text rows fill 480 window rows, a factor of 1.2. The halves map row centre to
        // row centre: glyph row 5 of the top line gives 5.5 * 1.2 - 0.5 = 6.1, so window row 6.
        int y = int(std::lround((row * 16 + glyphRow + 0.5) * 1.2 - 0.5));
        for (int x = 0; x < 8; ++x) {
          // Bit 7 is the leftmost pixel of the glyph.
          bool on = (bits << x) & 0x80;
          uint8_t v = At(shown, int(i) * 8 + x, y)[0];
          lit += on;
          if (on ? v < 160 : v > 10) ++mismatches;
        }
      }
    }
  }
  // Guards against an empty success: had the filter above skipped nearly everything, no mismatch
  // would have been found either.
  EXPECT_GT(lit, 500);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(WindowTest, KeysReachTheKeyboardAndF12SavesANumberedScreenshot) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-keys-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto home = std::filesystem::current_path();
  // Screenshots go to the current folder, so the test moves into an empty one. It must move back
  // before that folder is removed.
  std::filesystem::current_path(dir);
  {
    // Declared before the window, so the keyboard the window points to is destroyed after it.
    Machine machine(MachineConfig{});
    Window window(&*font_);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    window.SetKeyboard(&machine.keyboard());
    // The window has a picture before F12 asks for one to save.
    window.Refresh(TestPicture());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (SDL_Event e : {KeyDown(SDLK_ESCAPE), TextInput("x"), TextInput("\xc3\xa9"),
                        KeyDown(SDLK_RETURN), KeyDown(SDLK_F12), KeyDown(SDLK_F12)}) {
      SDL_PushEvent(&e);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::atomic<bool> finished{false};
    // False means the user closed the window; true would mean that the run had ended.
    EXPECT_FALSE(window.Run(finished));  // closed

    // Esc as 27, Enter as 13, text as its code page 437 character (é is 82h);
    // the function keys type nothing.
    std::vector<int> typed;
    // Read returns a negative number once no key is left, which ends the loop.
    for (int c; (c = machine.keyboard().Read()) >= 0;) typed.push_back(c);
    EXPECT_EQ(typed, (std::vector<int>{27, 'x', 0x82, 13}));
  }
  // Two presses leave two files: the number moves on and the first screenshot is not overwritten.
  EXPECT_TRUE(std::filesystem::exists(dir / "tovek-0001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "tovek-0002.png"));
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, AnEndedRunWaitsForAKeyOrTheCloseButtonAndSaysSo) {
  VideoFrame text;  // mode 03h, as the credits leave it
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    // Shows which event ended the window. With a key followed by a quit, 1 means that the key was
    // enough and the quit was never taken.
    int leftQueued;  // events after the one that ended the window
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // The second case presses Alt+Enter twice, so the window is out of fullscreen again when the
  // space ends it.
  const Case cases[] = {
      {"a key", {KeyDown(SDLK_a), quit}, 1},
      {"modifiers and Alt+Enter end nothing",
       {KeyDown(SDLK_LALT), KeyDown(SDLK_LSHIFT), KeyDown(SDLK_RCTRL),
        KeyDown(SDLK_RETURN, KMOD_LALT), KeyDown(SDLK_RETURN, KMOD_LALT), KeyDown(SDLK_SPACE),
        quit},
       1},
      {"the close button", {quit}, 0},
  };
  for (const Case& c : cases) {
    Window window(&*font_);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    window.ShowFinal(text);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (SDL_Event e : c.events) SDL_PushEvent(&e);
    // The run is over from the start, so Run has to wait for an event here instead of returning at
    // once.
    std::atomic<bool> finished{true};
    EXPECT_TRUE(window.Run(finished)) << c.what << ": ends as the program did, not as closed";
    SDL_PumpEvents();
    // Peeking with no array counts the events and leaves them queued. Only key presses and quits
    // are counted, as the window system may add events of its own.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) +
                  SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT),
              c.leftQueued)
        << c.what;
    EXPECT_EQ(window.title(), "tovek: the demo has ended - press a key or close the window")
        << c.what;
  }
}

TEST_F(WindowTest, AWindowRunStartedAheadGoesOnInRealTimeFromThere) {
  // A minute played ahead, then half a second on the real clock.
  auto run = test::RunTovek({"--dir", TOVEK_DIST_DIR, "--start-at", "60", "--time-limit", "60.5"},
                            {"DISPLAY=" + server_->display()});
  // The limit counts machine time from the program's start, the minute played ahead included, so
  // 60.5 leaves half a second for the window.
  EXPECT_EQ(run.status, 124) << run.err;
  EXPECT_NE(run.err.find("stopped after 60.5 s of machine time"), std::string::npos) << run.err;
}

TEST_F(WindowTest, TovekRunsInTheWindowAndEndsWithTheProgram) {
  auto run = test::RunTovek(
      {"--dir", test::TestDist(), "--program", "PATTERN.EXE", "--", "frames=20", "exit=4"},
      {"DISPLAY=" + server_->display()});
  // The program's own exit code has to come through a window run just as it does through a
  // headless one.
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "PATTERN\r\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(WindowTest, EveryRefreshIsCountedAsShownRepeatedOrDropped) {
  Window window(&*font_);
  std::string error;
  ASSERT_TRUE(window.Open(error)) << error;
  // The copies differ from the first picture in a single bit, two in a pixel and one in the
  // palette alone. A comparison that looked only at pixels would take `c` for a repeat.
  VideoFrame a = TestPicture(), b = a, c = a, d = a;
  b.pixels[100] ^= 1;
  c.dac[5] ^= 1;
  d.pixels[200] ^= 1;
  uint64_t number = 0;
  auto refresh = [&](VideoFrame f, uint64_t skip = 0) {
    // Refreshes are numbered from 1, and a gap in the numbers is how the window learns of
    // refreshes it was never given.
    number += 1 + skip;
    f.number = number;
    window.Refresh(f);
  };
  refresh(a);
  ASSERT_TRUE(window.ReadPixels());  // shown
  refresh(a);                        // the same picture: nothing to draw
  refresh(a);
  // Four new pictures before the window draws again: three wait, the oldest
  // is replaced before the window took it.
  refresh(b);
  refresh(c);
  refresh(d);
  refresh(b);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.ReadPixels());  // each shown in turn
  refresh(c, 2);  // two refreshes the machine went past
  ASSERT_TRUE(window.ReadPixels());
  Window::Stats stats = window.stats();
  // Shown are the first picture, the three that waited and the last, 5 in all. Repeated are the 2
  // that brought nothing new, and dropped are the one replaced while waiting and the 2 skipped, 3
  // in all. Together they make the 10 refreshes numbered so far.
  EXPECT_EQ(stats.shown, 5u);
  EXPECT_EQ(stats.repeated, 2u);
  EXPECT_EQ(stats.dropped, 3u);
  EXPECT_EQ(stats.shown + stats.repeated + stats.dropped, number);
  // The final screen handed over after the run is not one of the machine's.
  window.ShowFinal(d);
  ASSERT_TRUE(window.ReadPixels());
  EXPECT_EQ(window.stats().shown, 5u);
}

TEST_F(WindowTest, StatsAreReportedAtTheEndAndWrittenToTheTrace) {
  auto dir = std::filesystem::temp_directory_path() / ("tovek-stats-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string trace = (dir / "trace.jsonl").string();
  auto run = test::RunTovek({"--dir", test::TestDist(), "--program", "PATTERN.EXE", "--stats",
                             "--trace", trace, "--", "frames=20"},
                            {"DISPLAY=" + server_->display()});
  EXPECT_EQ(run.status, 0) << run.err;
  unsigned long long shown = 0, repeated = 0, dropped = 0;
  ASSERT_EQ(
      std::sscanf(run.err.c_str(), "tovek: refreshes: %llu shown, %llu repeated, %llu dropped",
                  &shown, &repeated, &dropped),
      3)
      << run.err;
  // The pattern is drawn once and then held.
  EXPECT_GE(shown, 1u);
  // The run is in real time, so the exact split can vary. 15 of 20 frames leaves room for a few
  // drops.
  EXPECT_GE(repeated, 15u);
  const std::string log = test::Slurp(trace);
  // The expected record is built from the numbers just read from standard error, so the message
  // and the trace must agree.
  EXPECT_NE(log.find("\"type\":\"refreshes\",\"shown\":" + std::to_string(shown) +
                     ",\"repeated\":" + std::to_string(repeated) +
                     ",\"dropped\":" + std::to_string(dropped)),
            std::string::npos)
      << log;
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, PlayerKeysSeekAndShowTheOverlayWithoutReachingTheProgram) {
  // A machine apart from the one being played, used for its keyboard only: whatever the window
  // lets through as typing can be read back here.
  Machine typing(MachineConfig{});
  Window window(&*font_);
  std::string error;
  ASSERT_TRUE(window.Open(error)) << error;
  window.Resize(640, 480);
  window.SetKeyboard(&typing.keyboard());
  // Declared after the window it is given, so it is destroyed first, while the window still
  // exists.
  test::PlayerRun run(&window);  // held at its first refresh
  window.SetPlayer(&run.controller());
  ASSERT_TRUE(run.WaitHeld());
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // Two steps forward and one back from the start: 5 s; the period and the
  // brackets type nothing, the x does.
  for (SDL_Event e :
       {KeyDown(SDLK_RIGHT), KeyDown(SDLK_RIGHT), KeyDown(SDLK_LEFT), KeyDown(SDLK_PERIOD),
        TextInput("."), TextInput("["), TextInput(" "), TextInput("x")})
    SDL_PushEvent(&e);
  std::atomic<bool> finished{false};
  // Run returns only when `finished` is set, so another thread sets it after leaving 300 ms for
  // the queued keys. Wake comes after the store; otherwise a sleeping loop could look at the flag
  // too early and go back to waiting.
  std::thread end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    finished = true;
    window.Wake();
  });
  EXPECT_TRUE(window.Run(finished));
  end.join();
  // The step waits for the seek, then shows one refresh more.
  for (int i = 0; i < 10000 && run.controller().status().time <= 5 * kNanosPerSecond; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(run.WaitHeld());
  EXPECT_GT(run.controller().status().time, 5 * kNanosPerSecond);
  // At 70 refreshes a second one step is about 14.3 ms, so a bound of 20 ms lets one refresh
  // through and fails on two.
  EXPECT_LT(run.controller().status().time, 5 * kNanosPerSecond + 20'000'000);
  std::vector<int> typed;
  for (int c; (c = typing.keyboard().Read()) >= 0;) typed.push_back(c);
  EXPECT_EQ(typed, std::vector<int>{'x'});

  // Tab lays the overlay over the bottom of the picture and nowhere else.
  auto plain = window.ReadPixels();
  SDL_Event tab = KeyDown(SDLK_TAB);
  SDL_PushEvent(&tab);
  // Still true from the first round; left so, Run would treat the program as ended already.
  finished = false;
  std::thread again([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
    window.Wake();
  });
  EXPECT_TRUE(window.Run(finished));
  again.join();
  auto overlaid = window.ReadPixels();
  ASSERT_TRUE(plain && overlaid);
  // Copies the rows from y0 up to but not including y1, three bytes a pixel.
  auto rows = [](const RgbImage& image, int y0, int y1) {
    return std::vector<uint8_t>(image.rgb.begin() + y0 * image.width * 3,
                                image.rgb.begin() + y1 * image.width * 3);
  };
  // The run is held, so the picture beneath does not change between the two reads and a difference
  // can only come from the overlay. The upper half must match exactly and the lowest 100 rows must
  // differ; the rows from 240 to 379 are left unchecked.
  EXPECT_EQ(rows(*plain, 0, 240), rows(*overlaid, 0, 240));
  EXPECT_NE(rows(*plain, 380, 480), rows(*overlaid, 380, 480));
}

}  // namespace
}  // namespace tovek
