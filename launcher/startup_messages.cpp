/*
 * Ends the launcher with an explanation when a start-up step fails. Each named function hands its
 * fixed lines and an exit code to Fail, which writes them in order and exits, so callers need no
 * code for the case after it.
 */
#include "launcher/startup_messages.h"

#include <string>

#include "doslib/console.h"
#include "doslib/exit.h"

namespace launcher {

void Fail(std::initializer_list<std::string_view> lines, uint8_t code) {
  for (std::string_view line : lines) dos::WriteLine(line);
  dos::Exit(code);
}

void FailProcessor() {
  Fail({"Sorry, you need a 386 or better processor to run this demo"}, kExitOldMachine);
}

void FailDosVersion() {
  Fail({"What are you doing with a DOS version less than 3.0?", "This requires DOS 3.0+"},
       kExitOldMachine);
}

void FailNoSoundCard() {
  Fail({"Sorry, this demo needs a soundcard to run.", "",
        "If you have a Sound Blaster, please define the BLASTER environment variable",
        "according to your hardware values before running this, in the following way:", "",
        "   SET BLASTER=A<address,hex> I<irq,dec> D<dma,dec>",
        " Example:", "   SET BLASTER=A220 I5 D1"},
       kExitSoundSetup);
}

// Reached only on the Sound Blaster path: with ULTRASND set, LauncherMain makes neither this test
// nor the one for extended memory.
void FailNotRealMode() {
  Fail({"Sorry, but processor needs to be in REAL mode if you want to run this demo with",
        "a Sound Blaster card", "",
        "Please reboot computer using a CLEAN configuration with HIMEM.SYS loaded.",
        "Remove all EMS/UMB drivers, etc. before trying to execute it."},
       kExitSoundSetup);
}

// The 489 in the text has to agree with kXmsProbeKb, the amount XmsTest tries to allocate.
void FailNoExtendedMemory() {
  Fail({"Sorry, you need a HIMEM.SYS driver loaded and at least 489 Kb free of Extended",
        "memory to run this demo in Sound Blaster mode"},
       kExitSoundSetup);
}

// The joined string is a temporary that lives until Fail's call ends, so the view of it stays
// valid while it is written.
void FailDriverLoad(std::string_view fileName) {
  Fail({"There is a problem loading " + std::string(fileName), "Aborting."}, kExitSoundSetup);
}

void FailArchive(std::string_view fileName) {
  Fail({"Sorry, there's a severe problem trying to open " + std::string(fileName), "Aborting."},
       kExitArchive);
}

}  // namespace launcher
