// PATTERN.EXE: a known picture for the frontends. Sets mode 13h, loads a
// palette through the DAC ports, fills the screen with 16 x 8 blocks of colour,
// waits for some retraces and ends. Written with bare bus calls, as a program
// that knows nothing but the PC.
//
// Command tail words: "frames=N" retraces to wait (default 3), "text" ends in
// text mode after writing "PATTERN OK", "ticks=N" then waits for N ticks of the
// BIOS timer count, "exit=N" the exit code, "hostptr" then draws one more row
// through a host pointer into video memory, as no program may.
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/bus.h"

namespace {

using tovek::Bus;

constexpr uint16_t kVideoSegment = 0xA000;
constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;

// The colour of pixel (x, y): block column x / 20, block row y / 25.
uint8_t PatternColour(int x, int y) {
  return uint8_t(x / 20 + (y / 25) * 16 + 8);
}

void SetMode(Bus& bus, uint16_t ax) {
  bus.regs().ax = ax;
  bus.Interrupt(0x10);
}

void LoadPalette(Bus& bus) {
  bus.Out(0x3C8, 0);
  for (int i = 0; i < 256; ++i) {
    bus.Out(0x3C9, uint8_t(i & 63));
    bus.Out(0x3C9, uint8_t((i >> 2) & 63));
    bus.Out(0x3C9, uint8_t(63 - (i & 63)));
  }
}

void DrawPattern(Bus& bus) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; x += 20) {
      bus.RepStos({kVideoSegment, uint16_t(y * 320 + x)}, PatternColour(x, y), 20, 1);
    }
  }
}

void WaitRetraces(Bus& bus, int count) {
  for (int i = 0; i < count; ++i) {
    while (bus.In(kStatusPort) & kRetraceBit) {
    }
    while (!(bus.In(kStatusPort) & kRetraceBit)) {
    }
  }
}

// A timer loop as programs write them: read the timer chip's latched count and
// the BIOS tick count until the tick count has moved `count` times.
void WaitTicks(Bus& bus, int count) {
  for (int i = 0; i < count; ++i) {
    uint16_t start = bus.ReadWord(0x0040, 0x006C);
    while (true) {
      bus.Out(0x43, 0x00);  // latch channel 0
      bus.In(0x40);
      bus.In(0x40);
      if (bus.ReadWord(0x0040, 0x006C) != start) break;
    }
  }
}

void WriteStdout(Bus& bus, const char* text) {
  auto& r = bus.regs();
  uint16_t data = uint16_t(r.ds + 0x50);
  size_t length = std::strlen(text);
  std::memcpy(bus.Linear(data, 0), text, length);
  uint16_t savedDs = r.ds;
  r.ds = data;
  r.dx = 0;
  r.bx = 1;
  r.cx = uint16_t(length);
  r.ax = 0x4000;
  bus.Interrupt(0x21);
  r.ds = savedDs;
}

std::string CommandTail(Bus& bus) {
  uint16_t psp = bus.regs().ds;
  const uint8_t* tail = bus.Linear(psp, 0x80);
  return std::string(reinterpret_cast<const char*>(tail + 1), tail[0]);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovek::ProgramHeader* TovekProgramHeader() {
  static const tovek::ProgramHeader header{0x1000, 4096, 0, 0};
  return &header;
}

extern "C" __attribute__((visibility("default"))) void TovekProgramMain(Bus& bus) {
  std::string tail = CommandTail(bus);
  int frames = 3, ticks = 0, exitCode = 0;
  bool text = false, hostPointer = false;
  size_t at = 0;
  while (at < tail.size()) {
    size_t end = tail.find(' ', at);
    std::string word = tail.substr(at, end == std::string::npos ? end : end - at);
    if (word.starts_with("frames=")) frames = std::atoi(word.c_str() + 7);
    if (word.starts_with("ticks=")) ticks = std::atoi(word.c_str() + 6);
    if (word.starts_with("exit=")) exitCode = std::atoi(word.c_str() + 5);
    if (word == "text") text = true;
    if (word == "hostptr") hostPointer = true;
    if (end == std::string::npos) break;
    at = end + 1;
  }

  WriteStdout(bus, "PATTERN\r\n");
  SetMode(bus, 0x0013);
  LoadPalette(bus);
  DrawPattern(bus);
  if (hostPointer) std::memset(bus.Linear(kVideoSegment, 0), 0, 320);
  WaitRetraces(bus, frames);
  WaitTicks(bus, ticks);
  if (text) {
    SetMode(bus, 0x0003);
    WriteStdout(bus, "PATTERN OK\r\n");
  }
  bus.regs().ax = uint16_t(0x4C00 | (exitCode & 0xFF));
  bus.Interrupt(0x21);
}
