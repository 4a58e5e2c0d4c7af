// A stand-in for the launcher's driver gateway on INT 63h, installed by the
// running program: it plays a song of 7.68 s per order (120 ms per row) from
// MusicStart on and notes every call the program makes.
#pragma once

#include <cstdint>
#include <vector>

#include "doslib/interrupts.h"
#include "machine/machine.h"

namespace demo_test {

struct DriverCall {
  uint16_t function;
  double seconds;
};

class SongStandIn {
 public:
  // Sets INT 63h of the running program; `machine` is the one it runs on.
  void Install(tovek::Machine& machine) {
    dos::SetVector(0x63, dos::bus().MakeCallback(
                             [this, &machine](tovek::Bus& bus) {
                               tovek::Registers& r = bus.regs();
                               // Above the return address: the pushed function.
                               uint16_t function = *reinterpret_cast<uint16_t*>(
                                   bus.Linear(r.ss, uint16_t(r.sp + 6)));
                               double now = double(machine.Now()) / 1e9;
                               calls.push_back({function, now});
                               if (function == 3) musicStart = now;
                               double rows = (now - musicStart) / 0.12;
                               uint16_t position = uint16_t(int(rows) / 64 << 8 | int(rows) % 64);
                               // A caller that asks again and again waits: let the
                               // machine move on to its next event.
                               machine.Poll(position != lastPosition);
                               lastPosition = position;
                               r.ax = position;
                             },
                             tovek::CallbackReturn::kIret));
  }

  std::vector<DriverCall> calls;
  double musicStart = 0;

 private:
  uint16_t lastPosition = 0xFFFF;
};

}  // namespace demo_test
