// What the machine shows and asks of the host: one picture per display refresh,
// and a chance to read the host's input while the machine runs.
#pragma once

#include <array>
#include <cstdint>

#include "machine/clock.h"

namespace tovek {

enum class VideoMode : uint8_t { kText = 0x03, kGraphics = 0x13 };

// One displayed refresh: what the monitor showed as the scan began.
struct VideoFrame {
  Nanos time = 0;
  uint64_t number = 0;  // refresh count since power-on
  VideoMode mode = VideoMode::kText;
  std::array<uint8_t, 64000> pixels{};  // mode 13h: A000:0000
  std::array<uint8_t, 4000> text{};     // mode 03h: B800:0000, character and attribute
  uint8_t cursorRow = 0, cursorColumn = 0;
  std::array<uint8_t, 768> dac{};  // 6-bit values
};

class Keyboard;

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Every refresh of the machine's display, in order.
  virtual void Refresh(const VideoFrame& frame) = 0;
  // Whether the next refresh's picture is looked at. A frontend that only
  // follows the time (a limit, a signal) says no; when no frontend looks, the
  // refresh carries only its time and number, the rest of the frame as the
  // last refresh that was looked at left it, and video memory is not copied.
  virtual bool LooksAtPicture() const { return true; }
  // Called now and then from the machine's thread: the place to pump host input
  // into the keyboard. Throwing PowerOff stops the machine.
  virtual void ServiceHost(Keyboard& keyboard) { (void)keyboard; }
};

}  // namespace tovek
