// The window frontend: the machine's screen at 4:3, letterboxed and scaled as
// the chosen WindowScale says, the keyboard, fullscreen (without the mouse
// pointer) and screenshots; with a player, its keys and overlay. A run that ends in text mode keeps
// its final screen until a key or the close button ends the window. Events and drawing belong to
// the main thread; the machine runs on its own thread and only hands frames over.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "host/video/console_font.h"
#include "host/video/frame_image.h"
#include "host/video/frame_pipeline.h"
#include "host/window/overlay_layer.h"
#include "host/window/window_scale.h"
#include "machine/frontend.h"

namespace tovek {

class SeekController;

// Whether SDL's video driver can show a window (not its offscreen or dummy
// fallback). Initialises SDL's video when it can.
bool DisplayAvailable();

class Window final : public Frontend {
 public:
  explicit Window(const ConsoleFont* font, WindowScale scale = WindowScale::kSharp);
  ~Window() override;

  bool Open(std::string& error);
  // Any thread; nullptr while no machine takes keys.
  void SetKeyboard(Keyboard* keyboard);
  // The player's keys and overlay work this controller.
  void SetPlayer(SeekController* player) { player_ = player; }
  // Machine thread: the refreshes that follow come from a run played ahead
  // (a seek), not after the one shown last.
  void CountAfresh();

  // Machine thread.
  void Refresh(const VideoFrame& frame) override;
  void ServiceHost(Keyboard& keyboard) override;

  // Main thread: handles events and presents frames until `finished` turns
  // true (and, when the screen shows text, a key is pressed or the window is
  // closed; the title then says so) or the window is closed while the machine
  // runs. Returns false only in that last case.
  bool Run(const std::atomic<bool>& finished);
  // Any thread, after `finished` has changed: Run looks at it again at once.
  void Wake();
  // The screen to keep showing once the machine has stopped.
  void ShowFinal(const VideoFrame& frame);

  // What became of the machine's refreshes: every one was shown, repeated
  // the picture already on screen (nothing to draw), or was dropped (replaced
  // by a newer one before it could be shown, or never handed over).
  struct Stats {
    uint64_t shown = 0, repeated = 0, dropped = 0;
  };
  Stats stats();

  // For tests: draws the latest frame and reads the window's pixels back.
  std::optional<RgbImage> ReadPixels();
  void Resize(int width, int height);
  std::string title() const { return SDL_GetWindowTitle(window_); }

 private:
  void HandleEvent(const SDL_Event& event, bool& keyAfterEnd, bool finished);
  // Whether the text screen of an ended run is showing, which waits for a key.
  bool ShowsFinalText();
  void Present();
  // Takes the oldest picture the machine handed over; false if none waits.
  bool TakeNextFrame();
  bool PicturesWaiting();
  // Brings the picture's own texture up to date with the picture taken.
  void UploadSource();
  void Draw();
  // The sharp scale's whole-factor step into a texture of `size`; nullptr
  // when it cannot be made.
  SDL_Texture* ScaledByWholeFactors(SDL_Texture* source, ScaledSize size);
  OverlayFacts OverlayFactsNow();
  // Whether the overlay shows and looks different from when it was drawn.
  bool OverlayChanged();
  void TypeKey(uint8_t character);
  void ToggleFullscreen();
  void SaveScreenshot();

  const ConsoleFont* font_;
  const WindowScale scale_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* graphics_ = nullptr;  // 320 x 200, mode 13h as it is
  SDL_Texture* text_ = nullptr;      // 640 x 400, text drawn with the font
  SDL_Texture* scaled_ = nullptr;    // the whole-factor step, made as needed
  ScaledSize scaledSize_;
  std::mutex keyboardMutex_;
  Keyboard* keyboard_ = nullptr;  // under keyboardMutex_
  SeekController* player_ = nullptr;
  bool overlay_ = false;
  OverlayLayer overlayLayer_;

  // The picture in the renderer's own 32-bit pixels, as handed from the
  // machine's thread to the window's.
  struct Picture {
    std::vector<uint32_t> argb = std::vector<uint32_t>(640 * 400);
    bool graphics = false;
  };
  uint32_t textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
  uint32_t frameEvent_ = 0;  // an SDL event type: a new picture is waiting

  // Pictures handed over and not yet taken, oldest first: a window that
  // falls a refresh or two behind (a present that took long, its thread not
  // run in time) catches up instead of dropping them.
  static constexpr size_t kWaitingPictures = 3;
  struct Waiting {
    VideoFrame frame;
    Picture picture;
    bool counted = false;  // one of the machine's refreshes
  };

  std::mutex frameMutex_;
  FramePipeline pipeline_;  // the machine's side
  std::array<Waiting, kWaitingPictures> waiting_;
  size_t firstWaiting_ = 0, waitingCount_ = 0;
  VideoMode latestMode_ = VideoMode::kText;
  bool haveFrame_ = false;
  bool counting_ = true;
  bool frontCounted_ = false;  // the picture taken is a refresh not yet drawn
  uint64_t lastNumber_ = 0;
  Stats stats_;
  std::atomic<bool> closed_{false};

  VideoFrame shown_;
  Picture front_;
  bool sourceStale_ = false;  // the picture's texture waits for its upload
  bool scaledStale_ = true;   // the whole-factor step must be drawn again
  SDL_Texture* scaledFrom_ = nullptr;
  int screenshotNumber_ = 0;
};

}  // namespace tovek
