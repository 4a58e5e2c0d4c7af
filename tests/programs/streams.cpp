// Reads IN.TXT through the run time's file streams and reports what it saw; its
// exit procedures report the order they run in.
#include <string>

#include "doslib/console.h"
#include "doslib/exit.h"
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
  dos::CloseFile(raw);
  dos::WriteText("raw " + std::to_string(n) + (end ? " end " : " more ") + std::to_string(last) +
                 "\r\n");
  dos::WriteText(dos::OpenFile("NONE.TXT", dos::FileMode::kReadText)
                     ? "none opened\r\n"
                     : "none error " + std::to_string(dos::LastDosError()) + "\r\n");
  return 5;
}

}  // namespace

TOVEK_DOS_PROGRAM(Main, 0x100, 0x800, 0, 0)
