#include "launcher/driver_gateway.h"

#include "launcher/driver_loader.h"
#include "launcher/launcher_state.h"

namespace launcher {

namespace {

constexpr uint16_t kMusicInit = 1;
constexpr uint16_t kMusicLoadModule = 2;
constexpr uint16_t kMusicShutdown = 5;
// IP, CS and FLAGS of the interrupt frame lie below the caller's word.
constexpr uint16_t kInterruptFrameBytes = 6;

}  // namespace

void DriverCall(uint16_t n) {
  dos::Bus& b = dos::bus();
  dos::Registers& r = b.regs();
  b.Push(r.bp);
  b.Push(r.ds);
  b.Push(r.es);
  r.bp = uint16_t(kDriverImageOffset + 4 * n);
  b.PushReturnToCaller();
  r.ds = dos::DataSegment();
  if (n == kMusicInit) r.ax = dos::PspSegment();
  b.Push(State().driverSegment);
  b.Push(r.bp);
  b.RetfAndRun();
  r.es = b.Pop();
  r.ds = b.Pop();
  r.bp = b.Pop();
}

void DriverGateway(dos::Bus& b) {
  dos::Registers& r = b.regs();
  const uint16_t bp = r.bp, ds = r.ds, si = r.si, di = r.di;
  uint16_t n = b.ReadWord(r.ss, uint16_t(r.sp + kInterruptFrameBytes));
  DriverCall(n);
  r.di = di;
  r.si = si;
  r.ds = ds;
  r.bp = bp;
}

void MusicInit() {
  // Marked before the call: a break inside MusicInit ends the launcher through
  // its exit procedure, which must shut down what the driver has begun to set up.
  State().driverActive = true;
  DriverCall(kMusicInit);
}

void MusicLoadModule(dos::FarPtr moduleName) {
  dos::Registers& r = dos::regs();
  const uint16_t ds = r.ds;
  r.ds = moduleName.seg;
  r.dx = moduleName.off;
  DriverCall(kMusicLoadModule);
  r.ds = ds;
}

void MusicShutdown() {
  State().driverActive = false;
  DriverCall(kMusicShutdown);
}

}  // namespace launcher
