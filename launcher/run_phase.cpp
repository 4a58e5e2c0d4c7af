#include "launcher/run_phase.h"

#include "doslib/exit.h"
#include "doslib/file_stream.h"
#include "doslib/interrupts.h"
#include "doslib/process.h"
#include "launcher/driver_gateway.h"
#include "launcher/end_screen.h"
#include "launcher/launcher_state.h"
#include "launcher/redirection_handler.h"

namespace launcher {

namespace {

constexpr uint8_t kDriverIrqVector = 0x70;
constexpr uint16_t kCommandTail = 0x80;
constexpr char kDemoProgram[] = "TOVEK.OVL";

}  // namespace

void RunDemo() {
  LauncherState& s = State();
  dos::Bus& b = dos::bus();
  const auto kIret = tovek::CallbackReturn::kIret;

  s.savedInt63 = dos::GetVector(kGatewayVector);
  s.restoreInt63 = true;
  dos::SetVector(kGatewayVector, b.MakeCallback(DriverGateway, kIret));

  MusicInit();
  MusicLoadModule({dos::DataSegment(), s.musicModuleName});

  s.savedInt21 = dos::GetVector(0x21);
  s.restoreInt21 = true;
  SetRedirectTarget(s.savedInt21, s.archiveHandle);
  s.savedInt70 = dos::GetVector(kDriverIrqVector);

  // The demo starts with the handlers that were in place before the launcher.
  dos::SwapVectors();
  dos::SetVector(0x21, b.MakeCallback(RedirectionHandler, kIret));
  // A demo that cannot be started counts as one that has run: nothing to say.
  dos::Exec(kDemoProgram, {dos::PspSegment(), kCommandTail});
  b.regs().ds = dos::DataSegment();

  dos::SetVector(0x21, s.savedInt21);
  s.restoreInt21 = false;
  dos::SwapVectors();
  dos::SetVector(kDriverIrqVector, s.savedInt70);
  MusicShutdown();
  dos::SetVector(kGatewayVector, s.savedInt63);
  s.restoreInt63 = false;
  dos::DosClose(s.archiveHandle);
  s.closeArchive = false;

  ShowEndScreen();
  dos::Exit(0);
}

}  // namespace launcher
