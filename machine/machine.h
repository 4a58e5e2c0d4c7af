// The virtual PC: memory, CPU, clock and devices, and the DOS that runs the
// programs. Everything a program does reaches it through the CPU's bus calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/cpu.h"
#include "machine/io_bus.h"
#include "machine/machine_config.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/trace.h"
#include "machine/vga_timing.h"

namespace tovek {

class AudioSink;
class Device;
class Dos;
class Frontend;
class Keyboard;
class Pit;
class SoundCard;
class Vga;
class Xms;

class Machine {
 public:
  // Virtual time that one bus call costs.
  static constexpr Nanos kBusCallCost = 100;
  // The longest single idle step, so that a program that polls a counter still
  // sees it move in small steps.
  static constexpr Nanos kMaxIdleStep = 1'000'000;
  // How far the real clock may run ahead of the host: every refresh catches
  // up, so a lead is always shorter than one frame.
  static constexpr Nanos kMostLead = vga_timing::TimeOfDot(vga_timing::kDotsPerFrame);

  // What a polled value follows. The retrace bit changes only at the VGA's
  // own edges, so a wait for it on the real clock goes right up to the
  // machine's next event; a timer count, a music position heard from the
  // speakers or a key from the window can change in between, so a wait for
  // those looks again every kMaxIdleStep. Either runs ahead of the host up to
  // the next refresh; the music position catches up before it is read. The
  // virtual clock steps the same for both, which keeps every run as it was.
  enum class PollSource { kMachineEvents, kHostTime };

  explicit Machine(MachineConfig config, Frontend* frontend = nullptr, AudioSink* audio = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return memory_; }
  Clock& clock() { return clock_; }
  Cpu& cpu() { return cpu_; }
  IoBus& io() { return io_; }
  Trace& trace() { return trace_; }
  Frontend* frontend() { return frontend_; }
  AudioSink& audio() { return *audio_; }
  Dos& dos() { return *dos_; }
  Keyboard& keyboard() { return *keyboard_; }
  Pic& pic() { return *pic_; }
  Pit& pit() { return *pit_; }
  Vga& vga() { return *vga_; }
  Xms& xms() { return *xms_; }
  SoundCard& sound() { return *sound_; }

  Nanos Now() { return clock_.Now(); }

  // What the user should hear of that no program says: a part of the run that
  // could not be had (a music module that does not load). Traced, and handed
  // to the observer, one line each.
  using NoticeObserver = std::function<void(const std::string& text)>;
  void SetNoticeObserver(NoticeObserver observer) { noticeObserver_ = std::move(observer); }
  void Notice(const std::string& text);

  // Runs a program from drive C: as the shell would, with the command tail as
  // typed after its name; returns its exit code. Throws MachineFault and
  // PowerOff.
  int RunProgram(const std::string& name, const std::string& tail);

  // --- for a watchdog on another thread ---

  // Bus calls made so far. A program that makes none for long is stuck in its
  // own code; one whose machine serves the host meanwhile (a frontend that
  // waits on the display or an encoder, CON output into a full pipe) is not.
  uint64_t busCycles() const { return busCycles_.load(std::memory_order_relaxed); }
  bool servingHost() const { return hostWork_.load(std::memory_order_relaxed) > 0; }
  // Holds the machine's thread at the next bus call it begins; Resume lets it
  // go on.
  void Hold() { held_.store(true); }
  void Resume() { held_.store(false); }
  // Held for good: its thread was given up inside a program's code.
  bool held() const { return held_.load(); }

  // Work for the host, which may wait on it, as opposed to the program's.
  class HostWork {
   public:
    explicit HostWork(Machine& m) : m_(m) { m_.AddHostWork(1); }
    ~HostWork() { m_.AddHostWork(-1); }
    HostWork(const HostWork&) = delete;
    HostWork& operator=(const HostWork&) = delete;

   private:
    Machine& m_;
  };

  // --- for the CPU and the devices ---

  // " in GUS.DRV", " in TOVEK.OVL": what a fault at `linear` happened in, as
  // DOS knows it; empty when it knows nothing.
  std::string NameOfPlace(uint32_t linear) const;

  // Every bus call: time passes, devices catch up, pending interrupts are taken.
  // Taken inline by every bus cycle; only a device's event or an interrupt
  // calls out.
  void BusCall() {
    busCycles_.store(busCycles_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (held_.load(std::memory_order_relaxed)) WaitWhileHeld();
    clock_.Charge(kBusCallCost);
    const Nanos now = clock_.Now();
    if (now >= nextEvent_ && !servicing_) ServiceDevices(now);
    TakeInterrupts();
  }
  // How many of the next `most` bus calls would only cost their time: none
  // reaches the machine's next event, no interrupt waits, and the clock is
  // virtual. TakeQuietBusCalls makes that many at once.
  uint32_t QuietBusCalls(uint32_t most) {
    if (clock_.kind() != ClockKind::kVirtual || servicing_ || held_.load(std::memory_order_relaxed))
      return 0;
    if ((cpu_.regs().flags & flag::kInterrupt) && pic_->AnyReady()) return 0;
    const Nanos now = clock_.Now();
    if (now >= nextEvent_) return 0;
    const Nanos calls = (nextEvent_ - now - 1) / kBusCallCost;
    return calls < Nanos(most) ? uint32_t(calls) : most;
  }
  // `calls` bus calls of writes that QuietBusCalls allowed.
  void TakeQuietBusCalls(uint32_t calls) {
    if (calls == 0) return;
    busCycles_.store(busCycles_.load(std::memory_order_relaxed) + calls, std::memory_order_relaxed);
    clock_.Charge(Nanos(calls) * kBusCallCost);
    Activity();
  }
  // A read that waits on something: `changed` says whether the value differs
  // from what the same source read last time. A run of unchanged polls means
  // the program waits; the machine then idles to its next event, every third
  // poll. `patience` is how long the run must have lasted before that: a
  // source whose reads a program also takes as measurements, a few in a row
  // (the timer counter), asks for some, so that a short run of reads costs
  // bus time only.
  void Poll(bool changed, Nanos patience = 0, PollSource source = PollSource::kHostTime);
  // A write through the bus: the program is working, not waiting.
  void Activity() {
    pollStreak_ = 0;
    quietSince_ = -1;
  }
  // Idle until the next event (at most kMaxIdleStep, unless the clock is real
  // and only an event can change what the program waits for).
  void Idle(PollSource source = PollSource::kHostTime);
  // Lets time pass until `until` while the program is held on the bus (a write
  // waiting for video bandwidth): devices run and interrupts are taken.
  void Stall(Nanos until);
  // Devices call this when their next event time changes.
  void Reschedule() { nextEvent_ = Now(); }
  void AddDevice(Device* device) { devices_.push_back(device); }

 private:
  void ServiceDevices(Nanos now);
  // Lets time pass to `until` while the program waits: on the real clock, a
  // wait that ends before the next refresh runs ahead of the host, since the
  // host sees nothing of the machine until then.
  void PassTimeTo(Nanos until);
  // An interrupt waits when IF is set and the controller holds an unmasked
  // request; only then does the bus call in to take it.
  void TakeInterrupts() {
    if ((cpu_.regs().flags & flag::kInterrupt) && pic_->AnyReady()) TakeInterrupt();
  }
  void TakeInterrupt();
  void WaitWhileHeld();
  // Only the machine's own thread writes these; the watchdog reads them.
  void AddHostWork(int step) {
    hostWork_.store(hostWork_.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
  }

  MachineConfig config_;
  Frontend* frontend_;
  Memory memory_;
  Clock clock_;
  IoBus io_;
  Trace trace_;
  Cpu cpu_;
  std::vector<Device*> devices_;
  Nanos nextEvent_ = 0;
  int pollStreak_ = 0;
  Nanos quietSince_ = -1;  // the first poll of the run of unchanged ones; -1: none
  bool servicing_ = false;
  NoticeObserver noticeObserver_;
  std::atomic<uint64_t> busCycles_{0};
  std::atomic<int> hostWork_{0};
  std::atomic<bool> held_{false};

  std::unique_ptr<AudioSink> ownAudio_;
  AudioSink* audio_;
  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Xms> xms_;
  std::unique_ptr<SoundCard> sound_;
  std::unique_ptr<Dos> dos_;
};

}  // namespace tovek
