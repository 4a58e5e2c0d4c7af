// A program module that talks to DOS with raw bus calls only: it writes
// "probe" and its command tail to standard output and ends with the tail's
// number as its exit code.
#include <cstdint>
#include <string>

#include "machine/bus.h"

namespace {

const tovek::ProgramHeader kHeader{0x100, 0x800, 0, 0};

void Probe(tovek::Bus& bus) {
  tovek::Registers& r = bus.regs();
  uint16_t psp = r.ds;
  const uint8_t* tail = bus.Linear(psp, 0x80);
  std::string text =
      "probe" + std::string(reinterpret_cast<const char*>(tail + 1), tail[0]) + "\r\n";
  int code = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') code = code * 10 + (c - '0');
  uint16_t data = uint16_t(r.cs + 0x40);
  uint8_t* buffer = bus.Linear(data, 0);
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = uint8_t(text[i]);
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = uint16_t(text.size());
  r.ds = data;
  r.dx = 0;
  bus.Interrupt(0x21);
  r.ax = uint16_t(0x4C00 | (code & 0xFF));
  bus.Interrupt(0x21);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovek::ProgramHeader* TovekProgramHeader() {
  return &kHeader;
}
extern "C" __attribute__((visibility("default"))) void TovekProgramMain(tovek::Bus& bus) {
  Probe(bus);
}
