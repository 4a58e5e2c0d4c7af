// TOVEK.EXE: checks the machine, picks and loads the sound driver, opens the
// data archive and runs the demo program.
#include "doslib/console.h"
#include "doslib/environment.h"
#include "doslib/exit.h"
#include "doslib/file_stream.h"
#include "launcher/driver_loader.h"
#include "launcher/exit_procedure.h"
#include "launcher/launcher_state.h"
#include "launcher/machine_checks.h"
#include "launcher/redirection_handler.h"
#include "launcher/run_phase.h"
#include "launcher/startup_messages.h"

namespace launcher {

namespace {

constexpr uint8_t kReadOnly = 0;
constexpr uint16_t kMinimumDos = 0x0300;
constexpr char kArchiveName[] = "TOVEK.DAT";

// Code area, the data segment (DriverImage buffer, end screen, directory, name
// buffers and the run time's file buffers) and a 4096-byte stack; no extra.
constexpr uint16_t kDataParagraphs = 0x600;
constexpr uint16_t kImageParagraphs = dos::kCodeParagraphs + kDataParagraphs;
constexpr uint16_t kStackBytes = 4096;

int LauncherMain() {
  dos::SetFileOpenMode(kReadOnly);
  if (!ResetState()) dos::Exit(kExitSoundSetup);
  ResetOpenFileTable();
  InstallExitProcedure();

  if (ProcessorTest() < 3) FailProcessor();
  if (dos::DosVersion() < kMinimumDos) FailDosVersion();

  if (!dos::GetEnv("ULTRASND").empty()) {
    LoadDriver("GUS.DRV");
  } else {
    if (dos::GetEnv("BLASTER").empty()) FailNoSoundCard();
    if (RealModeTest() == 1) FailNotRealMode();
    if (XmsTest() == 0) FailNoExtendedMemory();
    LoadDriver("SB.DRV");
  }

  LauncherState& s = State();
  if (!dos::DosOpen(kArchiveName, dos::FileOpenMode(), &s.archiveHandle)) FailArchive(kArchiveName);
  s.closeArchive = true;
  RunDemo();
}

}  // namespace

}  // namespace launcher

TOVEK_DOS_PROGRAM(launcher::LauncherMain, launcher::kImageParagraphs, launcher::kStackBytes, 0, 0)
