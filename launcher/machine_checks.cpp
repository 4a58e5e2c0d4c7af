/*
 * Probes the machine through FLAGS, the machine status word and the XMS driver, and gives
 * LauncherMain small numbers to decide on. XmsTest also leaves the driver's entry point in the
 * launcher state.
 */
#include "launcher/machine_checks.h"

#include "doslib/interrupts.h"
#include "launcher/launcher_state.h"

namespace launcher {

namespace {

constexpr uint16_t kHighFlags = 0xF000;
constexpr uint16_t kProtectionEnable = 0x0001;
constexpr uint8_t kXmsPresent = 0x80;
constexpr uint8_t kXmsAllocate = 0x09;
constexpr uint8_t kXmsFree = 0x0A;

}  // namespace

int ProcessorTest() {
  dos::Bus& b = dos::bus();
  uint16_t original = b.ReadFlags();
  b.LoadFlags(uint16_t(original & ~kHighFlags));
  // An 8086 reads bits 12-15 as ones even after they were loaded as zeros.
  if ((b.ReadFlags() & kHighFlags) == kHighFlags) return 0;
  b.LoadFlags(uint16_t(original | kHighFlags));
  // An 80286 in real mode keeps them zero even when ones are loaded.
  if ((b.ReadFlags() & kHighFlags) == 0) return 2;
  return 3;
}

int RealModeTest() {
  return dos::bus().Smsw() & kProtectionEnable;
}

int XmsTest() {
  dos::Registers& r = dos::regs();
  r.ax = 0x4300;
  dos::Int(0x2F);
  if (r.al() != kXmsPresent) return 0;
  r.ax = 0x4310;
  dos::Int(0x2F);
  LauncherState& s = State();
  s.xmsEntry = {r.es, r.bx};
  // The entry point came back in ES:BX, so ES has to be set to the data segment again.
  r.es = dos::DataSegment();

  r.set_ah(kXmsAllocate);
  r.dx = kXmsProbeKb;
  // Cleared beforehand because the test below looks only at BL, where the driver puts its error
  // code.
  r.set_bl(0);
  dos::bus().CallFar(s.xmsEntry.seg, s.xmsEntry.off);
  if (r.bl() != 0) return 0;
  uint16_t handle = r.dx;
  r.set_ah(kXmsFree);
  r.dx = handle;
  dos::bus().CallFar(s.xmsEntry.seg, s.xmsEntry.off);
  if (r.bl() != 0) return 0;
  return 1;
}

}  // namespace launcher
