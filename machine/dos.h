// DOS: INT 21h over drive C:, processes and program modules.
#pragma once

#include <string>

namespace tovek {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine);
  int RunFromShell(const std::string& name, const std::string& tail);

 private:
  Machine& machine_;
};

}  // namespace tovek
