// The XMS driver on INT 2Fh and its entry point.
#pragma once

namespace tovek {

class Machine;

class Xms {
 public:
  explicit Xms(Machine& machine);
};

}  // namespace tovek
