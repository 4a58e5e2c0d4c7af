// The XMS driver: INT 2Fh 4300h (installed?) and 4310h (entry point), and the
// entry point's functions over a fixed amount of free extended memory. Only the
// bookkeeping is modelled; no program reads or writes the blocks.
#pragma once

#include <cstdint>
#include <map>

#include "machine/bus.h"

namespace tovek {

class Machine;

class Xms {
 public:
  explicit Xms(Machine& machine);

  uint32_t FreeKb() const { return freeKb_; }

 private:
  void Multiplex(Bus& bus);
  void Entry(Bus& bus);

  FarPtr entry_;
  uint32_t freeKb_;
  uint16_t nextHandle_ = 1;
  std::map<uint16_t, uint16_t> blocks_;  // handle -> KB
};

}  // namespace tovek
