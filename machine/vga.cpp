#include "machine/vga.h"

#include <cstdio>
#include <string>

#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/vga_bios.h"
#include "machine/vga_text.h"
#include "machine/vga_timing.h"

namespace tovek {

namespace {

constexpr uint32_t kGraphicsMemory = 0xA0000;
constexpr uint32_t kGraphicsMemoryBytes = 0x10000;

std::string HexString(const DacTable& table) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(table.size() * 2);
  for (uint8_t v : table) {
    text += kDigits[v >> 4];
    text += kDigits[v & 15];
  }
  return text;
}

}  // namespace

Vga::Vga(Machine& machine)
    : machine_(machine), turbo_(machine.config().turbo), frame_(std::make_unique<VideoFrame>()) {
  IoBus& io = machine_.io();
  io.Claim(
      VgaDac::kReadIndexPort, [this] { return dac_.State(); },
      [this](uint8_t v) { dac_.SetReadIndex(v); });
  io.Claim(
      VgaDac::kWriteIndexPort, [this] { return dac_.WriteIndex(); },
      [this](uint8_t v) { dac_.SetWriteIndex(v); });
  io.Claim(
      VgaDac::kDataPort, [this] { return dac_.ReadData(); },
      [this](uint8_t v) { dac_.WriteData(v); });
  io.Claim(
      kInputStatusPort, [this] { return ReadInputStatus(); }, nullptr);
  InstallVideoBios(machine_, *this);
  // The power-on self test leaves the machine in text mode with a clear screen.
  LoadModeState(VideoMode::kText, true);
  machine_.AddDevice(this);
}

Vga::~Vga() = default;

void Vga::SetMode(uint8_t number) {
  uint8_t mode = uint8_t(number & 0x7F);
  if (mode != uint8_t(VideoMode::kText) && mode != uint8_t(VideoMode::kGraphics)) {
    char text[48];
    std::snprintf(text, sizeof text, "video mode %02Xh not supported", mode);
    throw MachineFault(text);
  }
  LoadModeState(VideoMode(mode), !(number & 0x80));
  machine_.trace().Write(machine_.Now(), "mode", {{"mode", int64_t(mode)}});
  if (modeObserver_) modeObserver_(mode_);
}

void Vga::LoadModeState(VideoMode mode, bool clear) {
  Memory& memory = machine_.memory();
  mode_ = mode;
  bool text = mode == VideoMode::kText;
  if (clear) {
    if (text) {
      ClearTextMemory(memory);
    } else {
      for (uint32_t i = 0; i < kGraphicsMemoryBytes; ++i) memory.SetByte(kGraphicsMemory + i, 0);
    }
  }
  memory.SetByte(bios_data::kVideoMode, uint8_t(mode));
  memory.SetWord(bios_data::kColumns, text ? kTextColumns : 40);
  memory.SetByte(bios_data::kRowsMinusOne, kTextRows - 1);
  memory.SetWord(bios_data::kCursorShape, text ? 0x0607 : 0x0000);
  memory.SetByte(bios_data::kActivePage, 0);
  for (uint8_t page = 0; page < 8; ++page) WriteCursor(memory, {}, page);
  dac_.Load(DefaultDacTable());
}

void Vga::Teletype(uint8_t character) {
  if (mode_ == VideoMode::kText) TeletypeWrite(machine_.memory(), character);
}

uint8_t Vga::ReadInputStatus() {
  uint8_t status = vga_timing::StatusAtDot(vga_timing::DotsAt(machine_.Now()));
  bool changed = status != lastStatus_;
  lastStatus_ = status;
  machine_.Poll(changed, 0, Machine::PollSource::kMachineEvents);
  return status;
}

void Vga::MeterPastBudget(uint32_t bytes) {
  while (bytes > budget_) {
    bytes -= budget_;
    budget_ = 0;
    Nanos refill =
        vga_timing::TimeOfDot(vga_timing::NextRetraceStart(vga_timing::DotsAt(machine_.Now())));
    machine_.Stall(refill);
    // Stall brings the devices up to date unless they are being serviced
    // already; the refill must happen either way.
    AdvanceTo(machine_.Now());
  }
  budget_ -= bytes;
}

void Vga::AdvanceTo(Nanos now) {
  int64_t dots = vga_timing::DotsAt(now);
  int64_t retraces = vga_timing::RetraceStartsBy(dots);
  if (retraces > retracesSeen_) {
    retracesSeen_ = retraces;
    budget_ = kBytesPerFrame;
  }
  int64_t frames = vga_timing::FrameStartsBy(dots);
  if (frames > framesSeen_) {
    // After a long host stall only the newest frame is shown; the count still
    // says how many went by.
    framesSeen_ = frames;
    Refresh(frames);
  }
}

Nanos Vga::NextEvent(Nanos now) const {
  return vga_timing::TimeOfDot(vga_timing::NextEdge(vga_timing::DotsAt(now)));
}

Nanos Vga::NextRefresh(Nanos now) const {
  return vga_timing::TimeOfDot(vga_timing::NextFrameStart(vga_timing::DotsAt(now)));
}

void Vga::FillFrame(VideoFrame& frame) const {
  const Memory& memory = machine_.memory();
  frame.mode = mode_;
  memory.Read(kGraphicsMemory, frame.pixels.data(), uint32_t(frame.pixels.size()));
  memory.Read(kTextMemory, frame.text.data(), uint32_t(frame.text.size()));
  TextCursor cursor = ReadCursor(memory);
  frame.cursorRow = cursor.row;
  frame.cursorColumn = cursor.column;
  frame.dac = dac_.table();
}

VideoFrame Vga::Snapshot() const {
  VideoFrame frame;
  frame.time = machine_.Now();
  frame.number = uint64_t(framesSeen_);
  FillFrame(frame);
  return frame;
}

void Vga::Refresh(int64_t frameNumber) {
  Nanos time = vga_timing::TimeOfDot(frameNumber * vga_timing::kDotsPerFrame);
  TraceVisibleDac(time);
  // A machine that ran ahead of the host shows this refresh no earlier than
  // the host reaches it, a busy program held here until then.
  machine_.clock().CatchUp();
  Frontend* frontend = machine_.frontend();
  if (!frontend) return;
  frame_->time = time;
  frame_->number = uint64_t(frameNumber);
  if (frontend->LooksAtPicture()) FillFrame(*frame_);
  frontend->Refresh(*frame_);
  frontend->ServiceHost(machine_.keyboard());
}

void Vga::TraceVisibleDac(Nanos time) {
  Trace& trace = machine_.trace();
  // A refresh after the table was written is traced even when the writes
  // changed nothing (the first steps of a fade from black), so that a fade
  // shows in the trace with every step it took.
  const bool written = dac_.writes() != tracedWrites_;
  if (!trace.enabled() || (tracedDac_ == dac_.table() && !written)) return;
  tracedDac_ = dac_.table();
  tracedWrites_ = dac_.writes();
  trace.Write(time, "dac", {{"table", HexString(dac_.table())}});
}

}  // namespace tovek
