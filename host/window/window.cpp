#include "host/window/window.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/files/png_file.h"
#include "host/files/screenshots.h"
#include "host/player/seek_controller.h"
#include "host/quiet_stderr.h"
#include "host/terminal/cp437.h"
#include "host/window/player_keys.h"
#include "machine/faults.h"
#include "machine/keyboard.h"

namespace tovek {
namespace {

constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;

char32_t FirstCodePoint(const char* utf8) {
  auto b = reinterpret_cast<const uint8_t*>(utf8);
  if (b[0] < 0x80) return b[0];
  if ((b[0] >> 5) == 6 && b[1]) return char32_t((b[0] & 0x1F) << 6 | (b[1] & 0x3F));
  if ((b[0] >> 4) == 14 && b[1] && b[2]) {
    return char32_t((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
  }
  return 0;
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect Letterbox(int width, int height) {
  SDL_Rect r{0, 0, width, height};
  if (width * 3 > height * 4) {
    r.w = height * 4 / 3;
    r.x = (width - r.w) / 2;
  } else {
    r.h = width * 3 / 4;
    r.y = (height - r.h) / 2;
  }
  return r;
}

}  // namespace

bool DisplayAvailable() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool usable = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
  if (!usable) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return usable;
}

Window::Window(const ConsoleFont* font, WindowScale scale)
    : font_(font), scale_(scale), pipeline_(font) {}

Window::~Window() {
  for (SDL_Texture* t : {graphics_, text_, scaled_})
    if (t) SDL_DestroyTexture(t);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Window::Open(std::string& error) {
  window_ = SDL_CreateWindow("tovek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kInitialWidth,
                             kInitialHeight, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // No vsync: a present that waited for the display's refresh (often 60 Hz)
  // would let the machine's 70 refreshes a second pile up behind it and drop
  // some. Each refresh is presented as it comes; the display shows the latest.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_) {
    // The renderer's own 32-bit layout (0xAARRGGBB) is copied as it is; any
    // other would be converted on every upload.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      const Uint32 f = info.texture_formats[i];
      if (f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888) {
        textureFormat_ = f;
        break;
      }
    }
    graphics_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING,
                                  kGraphicsWidth, kGraphicsHeight);
    text_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                              kScreenHeight);
  }
  if (!graphics_ || !text_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_StartTextInput();
  frameEvent_ = SDL_RegisterEvents(1);
  // Until the machine's first refresh: the blank text screen.
  FramePipeline blank(font_);
  blank.Take(shown_);
  blank.ToArgb(front_.argb.data(), kScreenWidth);
  SDL_UpdateTexture(text_, nullptr, front_.argb.data(), kScreenWidth * 4);
  return true;
}

void Window::Refresh(const VideoFrame& frame) {
  bool wake = false;
  {
    std::lock_guard lock(frameMutex_);
    // Refreshes the machine went past without handing over (a long stall)
    // never reached the screen.
    if (counting_ && lastNumber_ > 0 && frame.number > lastNumber_ + 1)
      stats_.dropped += frame.number - lastNumber_ - 1;
    if (counting_) lastNumber_ = frame.number;
    if (!pipeline_.Take(frame)) {
      if (counting_) ++stats_.repeated;
      return;
    }
    if (waitingCount_ == kWaitingPictures) {
      // The oldest picture still waiting is replaced before it could be shown.
      if (waiting_[firstWaiting_].counted) ++stats_.dropped;
      firstWaiting_ = (firstWaiting_ + 1) % kWaitingPictures;
      --waitingCount_;
    }
    Waiting& next = waiting_[(firstWaiting_ + waitingCount_) % kWaitingPictures];
    next.frame = frame;
    next.picture.graphics = pipeline_.graphics();
    pipeline_.ToArgb(next.picture.argb.data(), pipeline_.width());
    next.counted = counting_;
    latestMode_ = frame.mode;
    wake = waitingCount_ == 0;
    ++waitingCount_;
    haveFrame_ = true;
  }
  if (wake && frameEvent_ != uint32_t(-1)) {
    SDL_Event event{};
    event.type = frameEvent_;
    SDL_PushEvent(&event);
  }
}

void Window::Wake() {
  if (frameEvent_ == uint32_t(-1)) return;
  SDL_Event event{};
  event.type = frameEvent_;
  SDL_PushEvent(&event);
}

void Window::SetKeyboard(Keyboard* keyboard) {
  std::lock_guard lock(keyboardMutex_);
  keyboard_ = keyboard;
}

void Window::TypeKey(uint8_t character) {
  std::lock_guard lock(keyboardMutex_);
  if (keyboard_) keyboard_->Type(character);
}

void Window::CountAfresh() {
  std::lock_guard lock(frameMutex_);
  lastNumber_ = 0;
  counting_ = true;  // also after the final screen
}

Window::Stats Window::stats() {
  std::lock_guard lock(frameMutex_);
  Stats stats = stats_;
  // Pictures still waiting when asked have not been shown.
  for (size_t i = 0; i < waitingCount_; ++i)
    stats.dropped += waiting_[(firstWaiting_ + i) % kWaitingPictures].counted ? 1 : 0;
  return stats;
}

void Window::ServiceHost(Keyboard&) {
  if (closed_) throw PowerOff{130};
}

void Window::ShowFinal(const VideoFrame& frame) {
  {
    std::lock_guard lock(frameMutex_);
    counting_ = false;  // the last refresh again, not one of the machine's
  }
  Refresh(frame);
}

namespace {

constexpr const char* kEndedTitle = "tovek: the demo has ended - press a key or close the window";

// Keys that only change others, which end nothing by themselves (the Alt of
// Alt+Enter among them).
bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Window::ShowsFinalText() {
  std::lock_guard lock(frameMutex_);
  return haveFrame_ && latestMode_ == VideoMode::kText;
}

bool Window::Run(const std::atomic<bool>& finished) {
  bool keyAfterEnd = false;
  bool titled = false;
  for (;;) {
    bool done = finished.load();
    if (done && !titled) {
      if (!ShowsFinalText()) return true;
      SDL_SetWindowTitle(window_, kEndedTitle);
      titled = true;
    } else if (!done && titled) {
      // A seek took the run back from its end.
      SDL_SetWindowTitle(window_, "tovek");
      titled = false;
    }
    SDL_Event event;
    // A new picture and the run's end arrive as events, so the window sleeps
    // between the machine's refreshes and for as long as a picture stays; the
    // overlay, while shown, is looked at every 50 ms, and an end nobody woke
    // the window for is seen within a second. Behind, it does not wait at all.
    const bool behind = PicturesWaiting();
    const bool events =
        behind ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, overlay_ ? 50 : 1000);
    // Each event is handled on its own, so that the one that ends the run
    // leaves the rest queued.
    for (bool more = events; more; more = SDL_PollEvent(&event)) {
      HandleEvent(event, keyAfterEnd, done);
      if (closed_ || keyAfterEnd) break;
    }
    if (closed_) return done;
    if (keyAfterEnd) return true;
    // Only a new picture or an event (expose, resize, fullscreen) needs
    // drawing; each present takes the next picture.
    if (behind || PicturesWaiting() || events || OverlayChanged()) Present();
  }
}

void Window::HandleEvent(const SDL_Event& event, bool& keyAfterEnd, bool finished) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      scaledStale_ = true;
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = event.key.keysym.sym;
      bool alt = event.key.keysym.mod & KMOD_ALT;
      if ((key == SDLK_RETURN && alt) || key == SDLK_F11) {
        if (!event.key.repeat) ToggleFullscreen();
        return;
      }
      if (key == SDLK_F12) {
        if (!event.key.repeat) SaveScreenshot();
        return;
      }
      // At the end the player's seeks take the run back; other keys end it.
      if (player_ && HandlePlayerKey(event.key, *player_, overlay_, finished)) return;
      if (finished) {
        if (!IsModifierKey(key)) keyAfterEnd = true;
        return;
      }
      // Keys that produce no text input.
      int character = key == SDLK_ESCAPE                           ? 27
                      : key == SDLK_RETURN || key == SDLK_KP_ENTER ? 13
                      : key == SDLK_BACKSPACE                      ? 8
                      : key == SDLK_TAB                            ? 9
                                                                   : -1;
      if (character >= 0) TypeKey(uint8_t(character));
      break;
    }
    case SDL_TEXTINPUT: {
      if (finished) break;
      if (SDL_GetModState() & KMOD_ALT) break;
      const char32_t typed = FirstCodePoint(event.text.text);
      if (player_ && IsPlayerCharacter(typed)) break;
      if (auto c = PcCharacter(typed)) TypeKey(*c);
      break;
    }
    default:
      break;
  }
}

void Window::Present() {
  Draw();
  SDL_RenderPresent(renderer_);
}

bool Window::PicturesWaiting() {
  std::lock_guard lock(frameMutex_);
  return waitingCount_ > 0;
}

bool Window::TakeNextFrame() {
  {
    std::lock_guard lock(frameMutex_);
    if (waitingCount_ == 0) return false;
    Waiting& oldest = waiting_[firstWaiting_];
    shown_ = oldest.frame;
    std::swap(front_, oldest.picture);
    firstWaiting_ = (firstWaiting_ + 1) % kWaitingPictures;
    --waitingCount_;
    // Taken but replaced before it was drawn.
    if (frontCounted_) ++stats_.dropped;
    frontCounted_ = oldest.counted;
  }
  // Uploaded when drawn: the sharp scale draws from its own texture instead.
  sourceStale_ = scaledStale_ = true;
  return true;
}

void Window::UploadSource() {
  if (!sourceStale_) return;
  if (front_.graphics) {
    SDL_UpdateTexture(graphics_, nullptr, front_.argb.data(), kGraphicsWidth * 4);
  } else {
    SDL_UpdateTexture(text_, nullptr, front_.argb.data(), kScreenWidth * 4);
  }
  sourceStale_ = false;
}

SDL_Texture* Window::ScaledByWholeFactors(SDL_Texture* source, ScaledSize size) {
  if (!scaled_ || scaledSize_.width != size.width || scaledSize_.height != size.height) {
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, size.width,
                                size.height);
    scaledSize_ = size;
    scaledStale_ = true;
    if (!scaled_) return nullptr;
  }
  // Repeating pixels is a copy that the processor makes at once, where a
  // software renderer would draw a whole extra pass; it is made again only
  // when the picture changed.
  if (scaledStale_ || scaledFrom_ != source) {
    const int sourceWidth = front_.graphics ? kGraphicsWidth : kScreenWidth;
    const int sourceHeight = front_.graphics ? kGraphicsHeight : kScreenHeight;
    const int across = size.width / sourceWidth, down = size.height / sourceHeight;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaled_, nullptr, &pixels, &pitch) != 0) return nullptr;
    for (int y = 0; y < sourceHeight; ++y) {
      const uint32_t* in = front_.argb.data() + size_t(y) * size_t(sourceWidth);
      auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                size_t(y * down) * size_t(pitch));
      uint32_t* o = first;
      for (int x = 0; x < sourceWidth; ++x)
        for (int k = 0; k < across; ++k) *o++ = in[x];
      for (int k = 1; k < down; ++k)
        std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y * down + k) * size_t(pitch), first,
                    size_t(size.width) * 4);
    }
    SDL_UnlockTexture(scaled_);
    scaledStale_ = false;
    scaledFrom_ = source;
  }
  return scaled_;
}

void Window::Draw() {
  TakeNextFrame();
  const bool graphics = shown_.mode == VideoMode::kGraphics;
  SDL_Texture* source = graphics ? graphics_ : text_;
  const int sourceWidth = graphics ? kGraphicsWidth : kScreenWidth;
  const int sourceHeight = graphics ? kGraphicsHeight : kScreenHeight;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_Rect target = Letterbox(width, height);
  SDL_Texture* drawn = source;
  SDL_ScaleMode mode = scale_ == WindowScale::kNearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  if (scale_ == WindowScale::kSharp) {
    ScaledSize whole = WholeFactorSize(sourceWidth, sourceHeight, target.w, target.h);
    if (whole.width == target.w && whole.height == target.h) {
      mode = SDL_ScaleModeNearest;  // nothing left over to filter
    } else if (SDL_Texture* scaled = ScaledByWholeFactors(source, whole)) {
      drawn = scaled;
    }
  }
  if (drawn == source) UploadSource();
  SDL_SetTextureScaleMode(drawn, mode);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, drawn, nullptr, &target);
  if (overlay_ && player_) {
    overlayLayer_.Update(renderer_, OverlayFactsNow(), font_, width, height);
    overlayLayer_.Draw(renderer_);
  }
  // A refresh counts as shown once it is drawn for the present that follows.
  std::lock_guard lock(frameMutex_);
  if (frontCounted_) ++stats_.shown;
  frontCounted_ = false;
}

OverlayFacts Window::OverlayFactsNow() {
  OverlayFacts facts;
  facts.status = player_->status();
  facts.timeline = player_->timeline();
  const Stats s = stats();
  facts.shown = s.shown;
  facts.repeated = s.repeated;
  facts.dropped = s.dropped;
  return facts;
}

bool Window::OverlayChanged() {
  if (!overlay_ || !player_) return false;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return overlayLayer_.Update(renderer_, OverlayFactsNow(), font_, width, height);
}

void Window::ToggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Nothing in the demo is pointed at: in fullscreen the pointer only covers it.
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void Window::SaveScreenshot() {
  char name[32];
  struct stat st;
  do {
    std::snprintf(name, sizeof name, "tovek-%04d.png", ++screenshotNumber_);
  } while (stat(name, &st) == 0 && screenshotNumber_ < 9999);
  std::string error;
  if (WritePng(name, ScreenshotImage(shown_, font_), error)) {
    std::fprintf(stderr, "tovek: saved %s\n", name);
  } else {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
  }
}

std::optional<RgbImage> Window::ReadPixels() {
  Draw();
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  RgbImage image{width, height, std::vector<uint8_t>(size_t(width * height * 3))};
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(),
                           width * 3) != 0) {
    return std::nullopt;
  }
  return image;
}

void Window::Resize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
}

}  // namespace tovek
