#include <gtest/gtest.h>

#include "machine/faults.h"
#include "machine/machine.h"

namespace tovek {
namespace {

TEST(Cpu, InvalidOpcodeIsAMachineFault) {
  Machine machine(MachineConfig{});
  machine.memory().SetVector(0x90, {0x2000, 0x0010});
  try {
    machine.cpu().Interrupt(0x90);
    FAIL() << "no fault";
  } catch (const MachineFault& fault) {
    EXPECT_STREQ(fault.what(), "invalid opcode at 2000:0010");
  }
}

}  // namespace
}  // namespace tovek
