// NESTED.EXE: counts its runs in a static and EXECs itself as many levels deep
// as the first word of its command tail says ('0' to '9'). Each run says
// what its count is when it starts and again after its child has ended: a load
// of its own has statics of its own, so every run says 1 both times.
#include <string>

#include "doslib/console.h"
#include "doslib/process.h"

namespace {

int runs = 0;

int Main() {
  ++runs;
  dos::Bus& b = dos::bus();
  const uint16_t psp = dos::PspSegment();
  const uint8_t length = b.ReadByte(psp, 0x80);
  char first = '0';
  for (uint16_t i = 0; i < length && first == '0'; ++i) {
    const char c = char(b.ReadByte(psp, uint16_t(0x81 + i)));
    if (c != ' ') first = c;
  }
  const int depth = first >= '0' && first <= '9' ? first - '0' : 0;
  dos::WriteText("depth " + std::to_string(depth) + " starts, count " + std::to_string(runs) +
                 "\r\n");
  if (depth > 0) {
    // The child's tail, in this program's own PSP: its own line is read.
    b.WriteByte(psp, 0x80, 1);
    b.WriteByte(psp, 0x81, uint8_t('0' + depth - 1));
    b.WriteByte(psp, 0x82, '\r');
    if (!dos::Exec("NESTED.EXE", {psp, 0x80})) dos::WriteText("EXEC failed\r\n");
  }
  dos::WriteText("depth " + std::to_string(depth) + " ends, count " + std::to_string(runs) +
                 "\r\n");
  return 0;
}

}  // namespace

TOVEK_DOS_PROGRAM(Main, 0x100, 0x800, 0, 0)
