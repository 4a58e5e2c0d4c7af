// The CPU: the register file, the stack in machine memory, interrupts and far
// calls, and the one instruction it executes: the callback stub FE 38 lo hi,
// which calls a C++ function. Anything else at CS:IP is a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "machine/bus.h"
#include "machine/machine_config.h"

namespace tovek {

class Machine;

class Cpu final : public Bus {
 public:
  static constexpr uint16_t kBiosSegment = 0xF000;
  static constexpr uint16_t kReturnToCallerId = 0;
  static constexpr uint16_t kFixedCallbackBase = 0xF000;

  Cpu(Machine& machine, CpuModel model, bool v86);

  Registers& regs() override { return regs_; }
  void Push(uint16_t value) override;
  uint16_t Pop() override;
  void Interrupt(uint8_t n) override;
  void CallFar(uint16_t seg, uint16_t off) override;
  void PushReturnToCaller() override;
  void RetfAndRun() override;
  void JumpFar(uint16_t seg, uint16_t off) override;
  void Cli() override;
  void Sti() override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void LoadFlags(uint16_t value) override;
  uint16_t ReadFlags() override;
  uint16_t Smsw() override;
  uint8_t* Linear(uint16_t seg, uint16_t off) override;
  uint8_t ReadByte(uint16_t seg, uint16_t off) override;
  uint16_t ReadWord(uint16_t seg, uint16_t off) override;
  void WriteByte(uint16_t seg, uint16_t off, uint8_t value) override;
  void WriteWord(uint16_t seg, uint16_t off, uint16_t value) override;
  void WriteDword(uint16_t seg, uint16_t off, uint32_t value) override;
  void WriteDwords(uint16_t seg, const DwordStore* stores, uint32_t count) override;
  void RepMovs(FarPtr dst, FarPtr src, uint32_t count, int elementSize) override;
  void RepStos(FarPtr dst, uint32_t value, uint32_t count, int elementSize) override;
  FarPtr MakeCallback(std::function<void(Bus&)> fn, CallbackReturn how) override;

  // --- for the machine's own devices ---

  // Registers a callback without placing a stub; returns its id.
  uint16_t RegisterCallback(std::function<void(Bus&)> fn, CallbackReturn how);
  // Binds a callback to a fixed id from kFixedCallbackBase up, for stubs that
  // files carry (the driver images' entry tables).
  void RegisterFixedCallback(uint16_t id, std::function<void(Bus&)> fn, CallbackReturn how);
  // Places a stub for `id` in the BIOS segment and returns its address.
  FarPtr PlaceBiosStub(uint16_t id);
  // A machine handler on interrupt vector n, with a stub in the BIOS segment.
  FarPtr InstallNativeInterrupt(uint8_t n, std::function<void(Bus&)> fn);
  // Writes the stub bytes for `id` at seg:off.
  void WriteStub(FarPtr at, uint16_t id);
  // Where MakeCallback puts the next stub of the running program; the machine's
  // DOS keeps this pointed into the current process's image.
  void SetProgramStubPlacer(std::function<FarPtr()> placer) {
    placeProgramStub_ = std::move(placer);
  }
  // Runs from CS:IP until code returns to the return-to-caller stub.
  void Run();
  // A hardware interrupt taken at a bus-call boundary.
  void HardwareInterrupt(uint8_t n);

 private:
  void BusCall();
  void EnterVector(uint8_t n);
  void ExecuteCallback(uint16_t id);
  void VideoWrite(uint32_t linear, uint32_t bytes);

  struct Callback {
    std::function<void(Bus&)> fn;
    CallbackReturn how;
  };

  Machine& machine_;
  CpuModel model_;
  bool v86_;
  Registers regs_;
  uint16_t flagsHigh_ = 0;  // bits 12-15 as this processor holds them
  std::vector<Callback> callbacks_;
  std::unordered_map<uint16_t, Callback> fixedCallbacks_;
  uint16_t nextBiosStub_ = 0;
  bool* jumped_ = nullptr;
  static constexpr int kMaxRunDepth = 512;
  int runDepth_ = 0;
  std::function<FarPtr()> placeProgramStub_;
};

}  // namespace tovek
