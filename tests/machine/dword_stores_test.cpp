#include <gtest/gtest.h>

#include <vector>

#include "machine/frontend.h"
#include "machine/machine.h"
#include "machine/pic.h"

namespace tovek {
namespace {

// What a run of stores leaves and what could see it while it ran.
struct Observed {
  Nanos end = 0;
  uint64_t busCycles = 0;
  std::vector<uint8_t> memory;                           // 90000h-BFFFFh
  std::vector<std::pair<Nanos, uint32_t>> interrupts;    // time, A000:0000
  std::vector<std::pair<uint64_t, uint32_t>> refreshes;  // number, pixel sum

  friend bool operator==(const Observed&, const Observed&) = default;
};

class PixelSums final : public Frontend {
 public:
  explicit PixelSums(Observed& seen) : seen_(seen) {}
  void Refresh(const VideoFrame& frame) override {
    uint32_t sum = 0;
    for (uint8_t p : frame.pixels) sum = sum * 31 + p;
    seen_.refreshes.push_back({frame.number, sum});
  }

 private:
  Observed& seen_;
};

enum class Interrupts {
  kOn,
  kOff,
  // IF set through the register file while the timer's request waits: the
  // run's first cycle takes it.
  kWaitingAtStart,
};

struct Case {
  const char* what;
  uint16_t seg;
  std::vector<DwordStore> stores;
  uint32_t bandwidthUsedFirst;  // bytes written to graphics memory just before
  Interrupts interrupts = Interrupts::kOn;
  bool turbo = false;
};

// The stores as single WriteDword cycles, or as one run of them.
Observed Store(const Case& c, bool asOneRun) {
  Observed seen;
  PixelSums sums(seen);
  MachineConfig config;
  config.turbo = c.turbo;
  Machine machine(config, &sums);
  Cpu& cpu = machine.cpu();
  cpu.regs().ss = 0x9000;
  cpu.regs().sp = 0xFFFE;
  cpu.InstallNativeInterrupt(0x08, [&](Bus& bus) {
    seen.interrupts.push_back({machine.Now(), machine.memory().Dword(0xA0000)});
    bus.Out(Pic::kCommandPort, Pic::kEoi);
  });
  // A 20 kHz timer: an interrupt every 500 bus calls.
  cpu.Out(0x43, 0x36);
  cpu.Out(0x40, 60);
  cpu.Out(0x40, 0);
  if (c.interrupts == Interrupts::kOn) cpu.Sti();
  while (cpu.In(0x3DA) & 8) {
  }
  while (!(cpu.In(0x3DA) & 8)) {
  }
  if (c.bandwidthUsedFirst) cpu.RepStos({0xA000, 0}, 0x5A, c.bandwidthUsedFirst, 1);
  if (c.interrupts == Interrupts::kWaitingAtStart) {
    while (!machine.pic().Requested(0)) cpu.In(0x3DA);
    cpu.regs().flags |= flag::kInterrupt;
  }
  if (asOneRun) {
    cpu.WriteDwords(c.seg, c.stores.data(), uint32_t(c.stores.size()));
  } else {
    for (const DwordStore& s : c.stores) cpu.WriteDword(c.seg, s.off, s.value);
  }
  seen.end = machine.Now();
  seen.busCycles = machine.busCycles();
  const uint8_t* from = machine.memory().At(0x90000);
  seen.memory.assign(from, from + 0x30000);
  return seen;
}

// A whole screen's worth in order, as a doubled picture is shown.
std::vector<DwordStore> Screenful(uint32_t seed) {
  std::vector<DwordStore> stores;
  for (uint32_t i = 0; i < 16000; ++i) stores.push_back({uint16_t(i * 4), i * 2654435761u + seed});
  return stores;
}

TEST(DwordStores, ARunStoresTimesMetersAndInterruptsAsItsSingleStoresDo) {
  const Case cases[] = {
      {"a screenful, interrupts between", 0xA000, Screenful(1), 0},
      {"a screenful past the refresh's bandwidth, which waits mid-run", 0xA000, Screenful(2),
       63000},
      {"a screenful with interrupts off, the timer's request left waiting", 0xA000, Screenful(3), 0,
       Interrupts::kOff},
      {"a screenful begun with the timer's request waiting", 0xA000, Screenful(5), 0,
       Interrupts::kWaitingAtStart},
      {"a screenful with the bandwidth lifted", 0xA000, Screenful(4), 63000, Interrupts::kOn, true},
      {"across the ends of graphics memory, into text and plain memory, twice to one place",
       0xAFFF,
       {{0x000C, 1},
        {0x000D, 2},
        {0x000E, 3},
        {0x000F, 4},
        {0x0010, 5},
        {0x8010, 6},
        {0xFFFE, 7},
        {0x000D, 8}},
       63998},
      {"plain memory only", 0x9000, {{0x0000, 1}, {0x1000, 2}, {0xFFFF, 3}}, 0},
      {"nothing", 0xA000, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Observed single = Store(c, false);
    const Observed run = Store(c, true);
    EXPECT_EQ(run.end, single.end);
    EXPECT_EQ(run.busCycles, single.busCycles);
    EXPECT_EQ(run.interrupts, single.interrupts);
    EXPECT_EQ(run.refreshes, single.refreshes);
    EXPECT_TRUE(run.memory == single.memory);
    if (c.stores.size() == 16000) {
      // The run saw what it is there to show: interrupts in it, and a
      // refresh in its wait.
      EXPECT_EQ(single.interrupts.size() > 10, c.interrupts != Interrupts::kOff);
      EXPECT_EQ(single.refreshes.size() > 1, c.bandwidthUsedFirst > 0 && !c.turbo);
    }
  }
}

}  // namespace
}  // namespace tovek
