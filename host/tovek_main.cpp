#include "host/tovek_main.h"

#include <cstdio>

#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {

int TovekMain(int, char**) {
  MachineConfig config;
  try {
    Machine machine(config);
    return machine.RunProgram("TOVEK.EXE", "");
  } catch (const MachineFault& fault) {
    std::fprintf(stderr, "tovek: machine fault: %s\n", fault.what());
    return 70;
  }
}

}  // namespace tovek
