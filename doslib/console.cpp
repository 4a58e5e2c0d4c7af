#include "doslib/console.h"

#include <algorithm>
#include <cstring>

#include "doslib/far_memory.h"
#include "doslib/file_stream.h"
#include "doslib/interrupts.h"

namespace dos {

namespace {

constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kChunk = 256;

// Held from the program's start, so that a message still gets out when the near
// heap is used up (the out-of-memory message above all).
uint16_t consoleBuffer = 0;

}  // namespace

void ReserveConsoleBuffer() {
  consoleBuffer = NearAlloc(kChunk);
}

void WriteText(std::string_view text) {
  if (text.empty()) return;
  uint16_t buffer = consoleBuffer;
  if (!buffer) return;
  for (size_t done = 0; done < text.size();) {
    uint16_t chunk = uint16_t(std::min<size_t>(kChunk, text.size() - done));
    std::memcpy(HostPtr(buffer), text.data() + done, chunk);
    uint16_t written = 0;
    if (!DosWrite(kStandardOutput, {DataSegment(), buffer}, chunk, &written) || written == 0) break;
    done += written;
  }
}

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

int ReadKeyNoWait() {
  Registers& r = regs();
  r.set_dl(0xFF);
  Int21(0x06);
  if (r.zero()) return -1;
  return r.al();
}

bool KeyWaiting() {
  Int21(0x0B);
  return regs().al() != 0;
}

}  // namespace dos
