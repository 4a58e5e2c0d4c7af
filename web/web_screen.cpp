#include "web/web_screen.h"

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/files/png_file.h"
#include "host/files/screenshots.h"
#include "host/terminal/cp437.h"
#include "machine/faults.h"
#include "machine/keyboard.h"

namespace tovek {
namespace {

// Posts no more often than a fast display refreshes.
constexpr double kPostInterval = 1000.0 / 120;
// The page closed the run ("play again", leaving the page).
constexpr int kStoppedByPage = 130;

EM_JS(void, tovek_post_picture, (const uint8_t* rgb, int width, int height, double time),
      { Module.tovekPicture(HEAPU8.slice(rgb, rgb + width * height * 3), width, height, time); });
// The next character the page typed, as a Unicode code point; -1: none.
EM_JS(int, tovek_next_key, (), { return Module.tovekNextKey ? Module.tovekNextKey() : -1; });
EM_JS(int, tovek_stop_requested, (),
      { return Module.tovekStopRequested ? Module.tovekStopRequested() : 0; });
// Screenshots the page asked for since the last call.
EM_JS(int, tovek_screenshots_requested, (),
      { return Module.tovekScreenshotsRequested ? Module.tovekScreenshotsRequested() : 0; });
EM_JS(void, tovek_post_file, (const char* name, const uint8_t* bytes, int size), {
  if (Module.tovekFile) Module.tovekFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

}  // namespace

void WebScreen::Refresh(const VideoFrame& frame) {
  if (pipeline_.Take(frame)) {
    // A refresh equal to the one before shows the same: the copy is kept
    // only when the picture or its colours change.
    shown_ = frame;
    takenTime_ = frame.time;
    unposted_ = true;
  }
  if (unposted_ && emscripten_get_now() - lastPost_ >= kPostInterval) Post(takenTime_);
}

void WebScreen::ServiceHost(Keyboard& keyboard) {
  if (tovek_stop_requested()) throw PowerOff{kStoppedByPage};
  for (int n = tovek_screenshots_requested(); n > 0; --n) SaveScreenshot();
  for (int key = tovek_next_key(); key >= 0; key = tovek_next_key()) {
    // Esc, Enter, Backspace and Tab come as the characters they type.
    if (key < 0x20) {
      keyboard.Type(uint8_t(key));
    } else if (auto c = PcCharacter(char32_t(key))) {
      keyboard.Type(*c);
    }
  }
}

void WebScreen::Flush() {
  if (unposted_) Post(takenTime_);
}

void WebScreen::ShowFinal(const VideoFrame& frame) {
  shown_ = frame;
  pipeline_.Take(frame);
  Post(frame.time);
}

void WebScreen::SaveScreenshot() {
  if (!shown_) return;
  char name[32];
  std::snprintf(name, sizeof name, "tovek-%04d.png", ++screenshotNumber_);
  const std::string path = std::string("/") + name;
  std::string error;
  if (!WritePng(path, ScreenshotImage(*shown_, font_), error)) {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
    return;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  tovek_post_file(name, bytes.data(), int(bytes.size()));
}

void WebScreen::Post(Nanos time) {
  pipeline_.ToRgb(image_);
  tovek_post_picture(image_.rgb.data(), image_.width, image_.height, double(time) / 1e9);
  unposted_ = false;
  lastPost_ = emscripten_get_now();
}

}  // namespace tovek
