// The window frontend: the machine's screen at 4:3 (each pixel doubled into a
// 640 x 400 texture, then filtered linearly to the window, letterboxed),
// the keyboard, fullscreen and screenshots. A run that ends in text mode keeps
// its final screen until a key or the close button ends the window. Events and drawing belong to
// the main thread; the machine runs on its own thread and only hands frames over.
#pragma once

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "host/console_font.h"
#include "host/frame_image.h"
#include "machine/frontend.h"

namespace tovek {

// Whether SDL's video driver can show a window (not its offscreen or dummy
// fallback). Initialises SDL's video when it can.
bool DisplayAvailable();

class Window final : public Frontend {
 public:
  explicit Window(const ConsoleFont* font);
  ~Window() override;

  bool Open(std::string& error);
  void SetKeyboard(Keyboard* keyboard) { keyboard_ = keyboard; }

  // Machine thread.
  void Refresh(const VideoFrame& frame) override;
  void ServiceHost(Keyboard& keyboard) override;

  // Main thread: handles events and presents frames until `finished` turns
  // true (and, when the screen shows text, a key is pressed or the window is
  // closed; the title then says so) or the window is closed while the machine
  // runs. Returns false only in that last case.
  bool Run(const std::atomic<bool>& finished);
  // The screen to keep showing once the machine has stopped.
  void ShowFinal(const VideoFrame& frame);

  // For tests: draws the latest frame and reads the window's pixels back.
  std::optional<RgbImage> ReadPixels();
  void Resize(int width, int height);
  std::string title() const { return SDL_GetWindowTitle(window_); }

 private:
  void HandleEvent(const SDL_Event& event, bool& keyAfterEnd, bool finished);
  // Whether the text screen of an ended run is showing, which waits for a key.
  bool ShowsFinalText();
  void Present();
  // Copies a frame the machine handed over into the texture; false if none.
  bool TakeLatestFrame();
  void Draw();
  void ToggleFullscreen();
  void SaveScreenshot();

  const ConsoleFont* font_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Keyboard* keyboard_ = nullptr;

  std::mutex frameMutex_;
  VideoFrame latest_;
  bool haveFrame_ = false;
  bool newFrame_ = false;
  std::atomic<bool> closed_{false};

  VideoFrame shown_;
  RgbImage screen_;
  int screenshotNumber_ = 0;
};

}  // namespace tovek
