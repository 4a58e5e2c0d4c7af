// The demo's pieces run in-process as a registered DOS program on a virtual PC,
// with every bus call passing a recorder first: the tests see the string moves
// and port writes the program makes, and the machine's own state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demo/gfx/shared_images.h"
#include "demo/timeline/program_state.h"
#include "doslib/program.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "tests/machine/dos/dos_test_support.h"
#include "tests/support/run_as_program.h"

namespace demo_test {

using tovek::Bus;
using tovek::FarPtr;

struct StringOp {
  char kind;  // 'M' move, 'S' store
  FarPtr dst;
  uint32_t count;
  int size;
  friend bool operator==(const StringOp&, const StringOp&) = default;
};

struct PortWrite {
  uint16_t port;
  uint8_t value;
};

class RecordingBus final : public Bus {
 public:
  RecordingBus(Bus& inner, std::vector<uint8_t>& modeSets) : modeSets_(modeSets), inner_(inner) {}
  std::vector<StringOp> ops;
  std::vector<PortWrite> outs;
  // (vector, AX on entry) of every INT the program raises.
  std::vector<std::pair<uint8_t, uint16_t>> interrupts;
  // Off for whole runs, whose waits poll millions of times.
  bool record = true;

  tovek::Registers& regs() override { return inner_.regs(); }
  void Push(uint16_t v) override { inner_.Push(v); }
  uint16_t Pop() override { return inner_.Pop(); }
  void Interrupt(uint8_t n) override {
    if (record) interrupts.push_back({n, inner_.regs().ax});
    if (n == 0x10 && inner_.regs().ah() == 0) modeSets_.push_back(inner_.regs().al());
    inner_.Interrupt(n);
  }
  void CallFar(uint16_t s, uint16_t o) override { inner_.CallFar(s, o); }
  void PushReturnToCaller() override { inner_.PushReturnToCaller(); }
  void RetfAndRun() override { inner_.RetfAndRun(); }
  void JumpFar(uint16_t s, uint16_t o) override { inner_.JumpFar(s, o); }
  void Cli() override { inner_.Cli(); }
  void Sti() override { inner_.Sti(); }
  uint8_t In(uint16_t port) override { return inner_.In(port); }
  void Out(uint16_t port, uint8_t value) override {
    if (record) outs.push_back({port, value});
    inner_.Out(port, value);
  }
  void LoadFlags(uint16_t v) override { inner_.LoadFlags(v); }
  uint16_t ReadFlags() override { return inner_.ReadFlags(); }
  uint16_t Smsw() override { return inner_.Smsw(); }
  uint8_t* Linear(uint16_t s, uint16_t o) override { return inner_.Linear(s, o); }
  uint8_t ReadByte(uint16_t s, uint16_t o) override { return inner_.ReadByte(s, o); }
  uint16_t ReadWord(uint16_t s, uint16_t o) override { return inner_.ReadWord(s, o); }
  void WriteByte(uint16_t s, uint16_t o, uint8_t v) override { inner_.WriteByte(s, o, v); }
  void WriteWord(uint16_t s, uint16_t o, uint16_t v) override { inner_.WriteWord(s, o, v); }
  void WriteDword(uint16_t s, uint16_t o, uint32_t v) override { inner_.WriteDword(s, o, v); }
  void WriteDwords(uint16_t s, const tovek::DwordStore* stores, uint32_t count) override {
    inner_.WriteDwords(s, stores, count);
  }
  void RepMovs(FarPtr dst, FarPtr src, uint32_t count, int size) override {
    if (record) ops.push_back({'M', dst, count, size});
    inner_.RepMovs(dst, src, count, size);
  }
  void RepStos(FarPtr dst, uint32_t value, uint32_t count, int size) override {
    if (record) ops.push_back({'S', dst, count, size});
    inner_.RepStos(dst, value, count, size);
  }
  FarPtr MakeCallback(std::function<void(Bus&)> fn, tovek::CallbackReturn how) override {
    return inner_.MakeCallback(std::move(fn), how);
  }

 private:
  std::vector<uint8_t>& modeSets_;
  Bus& inner_;
};

// The demo's own module header: the stub area, a 32 KiB data segment, 8 KiB of
// stack, all the memory there is.
constexpr tovek::ProgramHeader kDemoHeader{0x840, 0x2000, 0, 0xFFFF};

class DemoProbe {
 public:
  // A frontend, when given, sees the refreshes (a time limit, for example).
  explicit DemoProbe(tovek::MachineConfig config = {}, tovek::Frontend* frontend = nullptr)
      : machine_(Prepare(std::move(config)), frontend) {
    machine_.dos().SetConsoleSink([this](uint8_t c) { console += char(c); });
  }

  // Runs body as the program's main, which must return (exit code 0).
  void Run(std::function<void()> body) {
    EXPECT_EQ(RunUntilExit(std::move(body)), 0);
    EXPECT_TRUE(finished_) << "the program ended before its body returned";
  }

  // Runs body as the program's main and returns the exit code: 0 when it
  // returns, the program's own when it ends itself (FatalError).
  int RunUntilExit(std::function<void()> body) {
    finished_ = false;
    body_ = std::move(body);
    machine_.dos().RegisterProgram(
        "PROBE.EXE",
        [this](Bus& bus) {
          RecordingBus recorder(bus, modeSets);
          recorder_ = &recorder;
          struct Clear {
            RecordingBus*& r;
            ~Clear() { r = nullptr; }
          } clear{recorder_};
          tovek::test::RunBodyAsProgram(recorder, [this] {
            demo::ResetProgramState();
            body_();
            finished_ = true;
            return 0;
          });
        },
        kDemoHeader);
    return machine_.RunProgram("PROBE.EXE", "");
  }

  tovek::Machine& machine() { return machine_; }
  // Valid while the program runs.
  RecordingBus& recorder() { return *recorder_; }
  const tovek::dos_test::ScratchFolder& folder() const { return *folder_; }
  std::string console;
  // The video mode of every BIOS mode set (INT 10h AH = 00h), in order; kept
  // also when the recorder's other lists are off.
  std::vector<uint8_t> modeSets;

 private:
  tovek::MachineConfig Prepare(tovek::MachineConfig config) {
    folder_ = std::make_unique<tovek::dos_test::ScratchFolder>();
    if (config.driveC == ".") config.driveC = folder_->path();
    config.sound = tovek::SoundCardKind::kNone;
    return config;
  }

  std::unique_ptr<tovek::dos_test::ScratchFolder> folder_;
  tovek::Machine machine_;
  RecordingBus* recorder_ = nullptr;
  std::function<void()> body_;
  bool finished_ = false;  // the body returned
};

}  // namespace demo_test
