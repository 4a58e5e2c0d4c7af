// Reads IN.TXT through the run time's file streams and reports what it saw; its
// exit procedures report the order they run in.
#include <algorithm>
#include <string>

#include "doslib/console.h"
#include "doslib/exit.h"
#include "doslib/far_memory.h"
#include "doslib/file_stream.h"

namespace {

dos::ExitProc previous = nullptr;
void Second() {
  dos::WriteText("exit second\r\n");
}
void First() {
  dos::WriteText("exit first\r\n");
  dos::SetExitProc(previous);
}

int Main() {
  previous = dos::SetExitProc(Second);
  previous = dos::SetExitProc(First);
  dos::FileStream* text = dos::OpenFile("IN.TXT", dos::FileMode::kReadText);
  std::string line = "text";
  for (int c; (c = dos::GetByte(text)) >= 0;)
    line += c == '\n' ? std::string("<LF>") : std::string(1, char(c));
  dos::CloseFile(text);
  dos::WriteText(line + "\r\n");

  dos::FileStream* words = dos::OpenFile("in.txt", dos::FileMode::kReadText);
  line = "words";
  char word[5];
  while (dos::ReadWord(words, word, 4)) line += std::string(" ") + word;
  dos::CloseFile(words);
  dos::WriteText(line + "\r\n");

  dos::FileStream* raw = dos::OpenFile("IN.TXT", dos::FileMode::kReadBinary);
  uint8_t bytes[2000];
  uint32_t n = dos::ReadBytes(raw, bytes, sizeof bytes);
  bool end = dos::AtEnd(raw);
  dos::SeekFile(raw, -3, 2);
  int last = dos::GetByte(raw);
  dos::WriteText("raw " + std::to_string(n) + (end ? " end " : " more ") + std::to_string(last) +
                 "\r\n");

  // A relative seek counts from what the program has read, not from what the
  // buffer has read ahead.
  dos::SeekFile(raw, 0, 0);
  dos::ReadBytes(raw, bytes, 600);
  dos::SeekFile(raw, 2, 1);
  dos::WriteText("relative " + std::to_string(dos::GetByte(raw)) + "\r\n");

  // A long far read goes partly straight from DOS, partly through the buffer.
  dos::FarPtr block = dos::FarAlloc(sizeof bytes);
  dos::SeekFile(raw, 0, 0);
  uint32_t far = dos::ReadBytes(raw, block, sizeof bytes);
  bool same = far == n && std::equal(bytes, bytes + n, dos::HostPtr(block));
  dos::FarFree(block);
  dos::CloseFile(raw);
  dos::WriteText("far " + std::to_string(far) + (same ? " same" : " differs") + "\r\n");
  dos::WriteText(dos::OpenFile("NONE.TXT", dos::FileMode::kReadText)
                     ? "none opened\r\n"
                     : "none error " + std::to_string(dos::LastDosError()) + "\r\n");
  // The exit procedures still speak with the near heap used up.
  while (dos::NearAlloc(16)) {
  }
  return 5;
}

}  // namespace

TOVEK_DOS_PROGRAM(Main, 0x100, 0x800, 0, 0)
