// Stands in for the demo program under the launcher: each command-tail word is
// a scenario of DOS calls on archived names; every result goes to standard
// output as one line for the test to compare.
#include <cstdio>
#include <string>

#include "doslib/console.h"
#include "doslib/environment.h"
#include "doslib/far_memory.h"
#include "doslib/file_stream.h"
#include "doslib/interrupts.h"
#include "doslib/near_string.h"

namespace {

using dos::regs;

uint16_t buffer = 0;  // 1 KiB in the data segment

std::string Hex(uint32_t v, int digits = 4) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, unsigned(v));
  return text;
}

void Say(const std::string& line) {
  dos::WriteLine(line);
}

// AX, or "error N", of an INT 21h call as the registers are set.
std::string Result() {
  return regs().carry() ? "error " + std::to_string(regs().ax) : Hex(regs().ax);
}

std::string Open(const char* name, uint8_t access = 0) {
  dos::NearString path(name);
  regs().ds = dos::DataSegment();
  regs().dx = path.offset();
  regs().ax = uint16_t(0x3D00 | access);
  dos::Int(0x21);
  return Result();
}

std::string HandleCall(uint16_t ax, uint16_t handle, uint16_t cx = 0, uint16_t dx = 0) {
  regs().ax = ax;
  regs().bx = handle;
  regs().cx = cx;
  regs().dx = dx;
  regs().ds = dos::DataSegment();
  dos::Int(0x21);
  return Result();
}

// Reads into the shared buffer, so count must not exceed 1024. AX is the number of bytes that
// arrived, which may be less than count, and only those are summed. Six digits hold the largest
// sum asked for here: 768 * 255 = 0x2FD00.
std::string Read(uint16_t handle, uint16_t count) {
  std::string r = HandleCall(0x3F00, handle, count, buffer);
  if (regs().carry()) return r;
  uint32_t sum = 0;
  const uint8_t* p = dos::HostPtr(buffer);
  for (uint16_t i = 0; i < regs().ax; ++i) sum += p[i];
  return r + " sum " + Hex(sum, 6);
}

std::string Seek(uint16_t handle, uint8_t origin, int32_t distance) {
  uint32_t d = uint32_t(distance);
  // The distance goes in CX:DX, high word first: -768 is 0xFFFFFD00, so CX is FFFF and DX is FD00.
  std::string r = HandleCall(uint16_t(0x4200 | origin), handle, uint16_t(d >> 16), uint16_t(d));
  if (regs().carry()) return r;
  return Hex(regs().dx) + Hex(regs().ax);
}

void Names() {
  for (const char* name : {"t13.dat", "T13.DAT", "C:\\T13.DAT", "c:\\sub\\..\\.\\t13.dat"}) {
    std::string h = Open(name);
    // Taken now, because the close below overwrites the flags and AX.
    bool opened = !regs().carry();
    uint16_t handle = regs().ax;
    if (opened) HandleCall(0x3E00, handle);
    Say(std::string("open ") + name + " " + h);
  }
  dos::NearString sub("SUB");
  regs().ds = dos::DataSegment();
  regs().dx = sub.offset();
  Say(std::string("cd SUB ") + (dos::Int21(0x3B) ? "ok" : "failed"));
  for (const char* name : {"t13.dat", "C:\\T13.DAT", "..\\t13.dat"})
    Say(std::string("open ") + name + " " + Open(name));
  Say(std::string("open X:T13.DAT ") + Open("X:T13.DAT"));
}

void Access2() {
  Say("open " + Open("t13.dat", 2));
  regs().ds = dos::DataSegment();
  // Handle 10h is what the first open is taken to return; the write is tried even if the open
  // failed.
  Say("write " + HandleCall(0x4000, 0x10, 1, buffer));
}

void Sixteen() {
  std::string line = "open";
  // Nothing is closed between the opens, so the line shows how many succeed; freeing one handle
  // and opening again then shows which number is handed out.
  for (int i = 0; i < 16; ++i) line.append(" ").append(Open("t13.dat"));
  Say(line);
  Say("close 0012 " + HandleCall(0x3E00, 0x12));
  Say("open " + Open("t13.dat"));
}

void ReadEnd(uint32_t size) {
  Open("t13.dat");
  // With size the file's length, 30 bytes remain: the first read of 100 comes up short and the
  // second starts at the end.
  Say("seek " + Seek(0x10, 0, int32_t(size - 30)));
  Say("read " + Read(0x10, 100));
  Say("read " + Read(0x10, 100));
  Say("seek " + Seek(0x10, 2, -768));
  Say("read " + Read(0x10, 768));
  // A target before the start of the file, and further down an origin DOS does not define (it has
  // 0, 1 and 2); the read after each shows where the position was left.
  Say("seek " + Seek(0x10, 0, -768));
  Say("read " + Read(0x10, 768));
  Say("seek " + Seek(0x10, 0, 10));
  Say("seek " + Seek(0x10, 3, 0));
  Say("read " + Read(0x10, 4));
  std::string info = HandleCall(0x4400, 0x10);
  Say("info " + info + " " + Hex(regs().dx));
}

// Two archived files read in turns: each read finds its own place.
void Interleave() {
  std::string line = "interleave " + Open("t13.dat");
  line += " " + Open("t18.dat");
  // The third read should go on at byte 4 of the first file, whatever was read from the second
  // meanwhile.
  for (uint16_t handle : {uint16_t(0x10), uint16_t(0x11), uint16_t(0x10)})
    line += ", " + Read(handle, 4);
  Say(line);
}

void Closing() {
  Open("t13.dat");
  Say("close " + HandleCall(0x3E00, 0x10));
  Say("close " + HandleCall(0x3E00, 0x10));
  Say("read " + HandleCall(0x3F00, 0x10, 1, buffer));
  Say("seek " + HandleCall(0x4200, 0x10));
  Say("info " + HandleCall(0x4400, 0x10));
  Say("read 1F " + HandleCall(0x3F00, 0x1F, 1, buffer));
  Say("close 1F " + HandleCall(0x3E00, 0x1F));
}

void Attributes() {
  for (const char* name : {"t18.dat", "nothere.dat"}) {
    dos::NearString path(name);
    regs().ds = dos::DataSegment();
    regs().dx = path.offset();
    // A mark that shows in the output whether the call wrote CX.
    regs().cx = 0xFFFF;
    regs().ax = 0x4300;
    dos::Int(0x21);
    Say(std::string("attributes ") + name + " " + Result() + " " + Hex(regs().cx));
  }
}

void Tail() {
  const uint8_t* tail = dos::bus().Linear(dos::PspSegment(), 0x80);
  std::string line = "tail";
  // Goes one byte past the text, to show what ends it: a count of 3 prints five bytes.
  for (int i = 0; i <= tail[0] + 1; ++i) line.append(" ").append(Hex(tail[i], 2));
  Say(line);
}

void Gateway() {
  // Distinct values in the registers, and both flags set, so that the output tells what the
  // interrupt changed and what it kept. The word pushed for the call is popped again on this side.
  regs().si = 0x5151;
  regs().di = 0xD1D1;
  regs().bp = 0xB0B0;
  regs().ds = 0x1D5D;
  regs().es = 0x1E5E;
  regs().flags = uint16_t(regs().flags | tovek::flag::kCarry | tovek::flag::kZero);
  dos::PushWord(13);
  dos::Int(0x63);
  dos::PopWord();
  // Copied at once, since restoring DS and printing would change what the interrupt left.
  const tovek::Registers r = regs();
  regs().ds = dos::DataSegment();
  Say("gateway ax " + Hex(r.ax) + " bx " + Hex(r.bx) + " cx " + Hex(r.cx) + " dx " + Hex(r.dx) +
      " si " + Hex(r.si) + " di " + Hex(r.di) + " bp " + Hex(r.bp) + " ds " + Hex(r.ds) + " es " +
      Hex(r.es) + " cf " + std::to_string(r.carry()) + " zf " + std::to_string(r.zero()));
}

// The division-error, Ctrl-C and critical-error vectors this program found at
// its start (its run time keeps them aside until SwapVectors).
void StartVectors() {
  dos::SwapVectors();
  std::string line = "vectors";
  for (uint8_t v : {uint8_t(0x00), uint8_t(0x23), uint8_t(0x24)}) {
    tovek::FarPtr p = dos::GetVector(v);
    line.append(" ").append(Hex(p.seg)).append(":").append(Hex(p.off));
  }
  // Back to the run time's own vectors before anything is printed.
  dos::SwapVectors();
  Say(line);
}

// A driver's interrupt work as the demo's process would set it up.
void HookIrq() {
  dos::SetVector(0x70, {0x1234, 0x5678});
}

int Main() {
  buffer = dos::NearAlloc(1024);
  std::string tail = dos::CommandTail();
  size_t at = 0;
  while (at < tail.size()) {
    size_t end = tail.find(' ', at);
    if (end == std::string::npos) end = tail.size();
    std::string word = tail.substr(at, end - at);
    at = end + 1;
    // Words run in the order given, in one process, so files left open by one scenario can shift
    // the handle numbers the next one expects.
    if (word == "names") Names();
    if (word == "access2") Access2();
    if (word == "sixteen") Sixteen();
    if (word.rfind("readend=", 0) == 0) ReadEnd(uint32_t(std::stoul(word.substr(8))));
    if (word == "closing") Closing();
    if (word == "interleave") Interleave();
    if (word == "attributes") Attributes();
    if (word == "tail") Tail();
    if (word == "gateway") Gateway();
    if (word == "hook70") HookIrq();
    if (word == "startvectors") StartVectors();
  }
  // A fixed code, whatever the scenarios printed; failed calls appear only in the output lines.
  return 7;
}

}  // namespace

TOVEK_DOS_PROGRAM(Main, 0x100, 0x800, 0, 0)
