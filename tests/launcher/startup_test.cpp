/*
 * Checks how TOVEK.EXE starts up: which message and exit code each failed requirement gives, in
 * which order the requirements are tested, and which set-ups get through. A table of cases feeds
 * one parameterized test, where each case changes the configuration or the files of a fresh
 * LauncherRun before the run. Separate tests then look at what output and exit code can't show:
 * interrupt vectors, the driver image in memory and free extended memory. The paths that succeed
 * have no demo program, so their output is just the closing line feeds.
 */
#include <gtest/gtest.h>

#include "launcher_test_support.h"
#include "machine/xms.h"

namespace tovek::launcher_test {
namespace {

// The messages are compared byte for byte, so spacing and each CR LF count.
const char* const kSoundCardLines =
    "Sorry, this demo needs a soundcard to run.\r\n"
    "\r\n"
    "If you have a Sound Blaster, please define the BLASTER environment variable\r\n"
    "according to your hardware values before running this, in the following way:\r\n"
    "\r\n"
    "   SET BLASTER=A<address,hex> I<irq,dec> D<dma,dec>\r\n"
    " Example:\r\n"
    "   SET BLASTER=A220 I5 D1\r\n";

const char* const kProcessorLine = "Sorry, you need a 386 or better processor to run this demo\r\n";
const char* const kDosLines =
    "What are you doing with a DOS version less than 3.0?\r\n"
    "This requires DOS 3.0+\r\n";
const char* const kRealModeLines =
    "Sorry, but processor needs to be in REAL mode if you want to run this demo with\r\n"
    "a Sound Blaster card\r\n"
    "\r\n"
    "Please reboot computer using a CLEAN configuration with HIMEM.SYS loaded.\r\n"
    "Remove all EMS/UMB drivers, etc. before trying to execute it.\r\n";
// The 489 in the text is the limit that the cases with 488 and 489 Kb test from both sides.
const char* const kXmsLines =
    "Sorry, you need a HIMEM.SYS driver loaded and at least 489 Kb free of Extended\r\n"
    "memory to run this demo in Sound Blaster mode\r\n";
const char* const kGusDriverLines = "There is a problem loading GUS.DRV\r\nAborting.\r\n";
const char* const kArchiveLines =
    "Sorry, there's a severe problem trying to open TOVEK.DAT\r\nAborting.\r\n";

struct StartupCase {
  // The name becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Works on a run that already has its default files and ULTRASND set, so a case states only what
  // differs.
  std::function<void(LauncherRun&)> setUp;
  std::string output;
  int code;
};

// GoogleTest finds this by its name and parameter type. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const StartupCase& c, std::ostream* os) {
  *os << c.name;
}

class LauncherStartup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(LauncherStartup, SaysWhatStopsItAndEndsWithItsCode) {
  LauncherRun run;
  // The changes must come before Run, which builds the machine from the configuration as it stands
  // then.
  GetParam().setUp(run);
  int code = run.Run();
  EXPECT_EQ(run.output, GetParam().output);
  EXPECT_EQ(code, GetParam().code);
}

// Replaces the whole environment, so the default ULTRASND goes away and the launcher takes the
// Sound Blaster path.
const auto kSb = [](LauncherRun& r) { r.config.environment = {"BLASTER=A220 I5 D1"}; };

INSTANTIATE_TEST_SUITE_P(
    Failures, LauncherStartup,
    ::testing::Values(
        StartupCase{"Cpu286", [](LauncherRun& r) { r.config.cpu = CpuModel::k286; }, kProcessorLine,
                    1},
        StartupCase{"Cpu8086", [](LauncherRun& r) { r.config.cpu = CpuModel::k8086; },
                    kProcessorLine, 1},
        StartupCase{"Dos211", [](LauncherRun& r) { r.config.dosVersion = 0x020B; }, kDosLines, 1},
        StartupCase{"NoSoundCard", [](LauncherRun& r) { r.config.environment = {}; },
                    kSoundCardLines, 2},
        StartupCase{"EmptyValues",
                    [](LauncherRun& r) {
                      // Variables that are set but empty count as missing, with the same message
                      // and code as no variables at all.
                      r.config.environment = {"ULTRASND=", "BLASTER="};
                    },
                    kSoundCardLines, 2},
        StartupCase{"SbInV86Mode",
                    [](LauncherRun& r) {
                      kSb(r);
                      r.config.v86 = true;
                    },
                    kRealModeLines, 2},
        StartupCase{"SbXms488",
                    [](LauncherRun& r) {
                      kSb(r);
                      // One Kb below the limit.
                      r.config.xmsKb = 488;
                    },
                    kXmsLines, 2},
        StartupCase{"GusDriverMissing", [](LauncherRun& r) { r.Remove("GUS.DRV"); },
                    kGusDriverLines, 2},
        StartupCase{"SbDriverMissing",
                    [](LauncherRun& r) {
                      kSb(r);
                      // GUS.DRV is still there, so the message also shows that the driver is
                      // picked by the card and is not replaced by the other one.
                      r.Remove("SB.DRV");
                    },
                    "There is a problem loading SB.DRV\r\nAborting.\r\n", 2},
        StartupCase{"ArchiveMissing", [](LauncherRun& r) { r.Remove("TOVEK.DAT"); }, kArchiveLines,
                    3},
        StartupCase{"EmptyDriverThenArchiveMissing",
                    [](LauncherRun& r) {
                      // An empty driver file still counts as loaded: the launcher gets as far as
                      // the archive and ends with code 3, not 2.
                      r.Write("GUS.DRV", "");
                      r.Remove("TOVEK.DAT");
                    },
                    kArchiveLines, 3},
        // The checks come in their order: each of these would also fail a later one.
        StartupCase{"Cpu286BeforeSoundCard",
                    [](LauncherRun& r) {
                      // Three requirements fail here and only the processor is reported. With the
                      // next case this fixes the order as processor, DOS version, sound card.
                      r.config.cpu = CpuModel::k286;
                      r.config.dosVersion = 0x020B;
                      r.config.environment = {};
                    },
                    kProcessorLine, 1},
        StartupCase{"Dos211BeforeSoundCard",
                    [](LauncherRun& r) {
                      r.config.dosVersion = 0x020B;
                      r.config.environment = {};
                    },
                    kDosLines, 1},
        StartupCase{"RealModeBeforeXms",
                    [](LauncherRun& r) {
                      // On the Sound Blaster path the order goes on with real mode, extended
                      // memory, the driver and then the archive, as this case and the next two
                      // show in pairs.
                      kSb(r);
                      r.config.v86 = true;
                      r.config.xmsKb = 0;
                    },
                    kRealModeLines, 2},
        StartupCase{"XmsBeforeDriver",
                    [](LauncherRun& r) {
                      kSb(r);
                      r.config.xmsKb = 488;
                      r.Remove("SB.DRV");
                    },
                    kXmsLines, 2},
        StartupCase{"DriverBeforeArchive",
                    [](LauncherRun& r) {
                      r.Remove("GUS.DRV");
                      r.Remove("TOVEK.DAT");
                    },
                    kGusDriverLines, 2},
        // The paths that get through start-up: no TOVEK.OVL, so straight to the end.
        StartupCase{"Dos300", [](LauncherRun& r) { r.config.dosVersion = 0x0300; }, kLineFeeds, 0},
        StartupCase{"SbXms489",
                    [](LauncherRun& r) {
                      kSb(r);
                      // Exactly the amount asked for is enough.
                      r.config.xmsKb = 489;
                    },
                    kLineFeeds, 0},
        StartupCase{"BothVariablesTakeGusEvenInV86",
                    [](LauncherRun& r) {
                      // With both variables set, each of the changes below would stop the Sound
                      // Blaster path: V86 mode, no extended memory and no SB.DRV. Getting through
                      // shows that ULTRASND wins and that none of these is required for it.
                      r.config.environment = {"BLASTER=A220 I5 D1", "ULTRASND=240,3,3,5,5"};
                      r.config.v86 = true;
                      r.config.xmsKb = 0;
                      r.Remove("SB.DRV");
                    },
                    kLineFeeds, 0},
        StartupCase{"AnyBlasterTextIsAccepted",
                    [](LauncherRun& r) { r.config.environment = {"BLASTER=nonsense"}; }, kLineFeeds,
                    0},
        StartupCase{"OverlongDriverLoadsItsStart",
                    [](LauncherRun& r) { r.Write("GUS.DRV", DriverImage(20000)); }, kLineFeeds, 0}),
    [](const ::testing::TestParamInfo<StartupCase>& c) { return std::string(c.param.name); });

// Among these are the divide error (00h), DOS itself (21h), Ctrl-C (23h), the critical error (24h)
// and the real-time clock's interrupt (70h).
const std::vector<uint8_t> kWatchedVectors = {0x00, 0x21, 0x23, 0x24, 0x63, 0x70};

TEST(LauncherStartupDriver, FailuresNeverEnterTheDriverAndLeaveVectorsAlone) {
  // The two failures lie on either side of the driver's loading. Without a sound card no driver is
  // chosen, and without the archive the image is already in memory but must not have been called.
  for (auto setUp : std::vector<std::function<void(LauncherRun&)>>{
           [](LauncherRun& r) { r.Remove("TOVEK.DAT"); },
           [](LauncherRun& r) { r.config.environment = {}; }}) {
    LauncherRun run;
    setUp(run);
    std::vector<FarPtr> before;
    run.beforeRun = [&](Machine& m) {
      for (uint8_t v : kWatchedVectors) before.push_back(m.memory().Vector(v));
    };
    run.Run();
    EXPECT_TRUE(run.driverCalls.empty());
    // The saved vectors were pushed in the order of kWatchedVectors, so one index walks along with
    // the loop.
    size_t i = 0;
    for (uint8_t v : kWatchedVectors)
      EXPECT_EQ(run.machine->memory().Vector(v), before[i++]) << int(v);
  }
}

TEST(LauncherStartupDriver, AnOverlongImageLoadsItsFirst15000BytesAt0100h) {
  LauncherRun run;
  std::string image = DriverImage(20000);
  // The first 64 bytes keep the entry stubs, so the driver can still be called. Up to 15000 the
  // filler repeats every 251 bytes, which is out of step with 256 or 512, so a block loaded to the
  // wrong place would show. From 15000 on, AAh marks what must stay out.
  for (size_t i = 64; i < image.size(); ++i) image[i] = char(i < 15000 ? i % 251 : 0xAA);
  run.Write("GUS.DRV", image);
  EXPECT_EQ(run.Run(), 0);
  ASSERT_FALSE(run.driverCalls.empty());
  // The driver's segment puts the image at offset 0100h on a 16-byte boundary.
  const Registers& init = run.driverCalls[0].regs;
  // The code segment of the first driver call tells where the image was put.
  const uint8_t* loaded = run.machine->memory().At(init.cs, 0x100);
  EXPECT_EQ(LinearAddress(init.cs, 0x100) % 16, 0u);
  // Both sides are built with an explicit length because the image contains zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded), 15000), image.substr(0, 15000));
  EXPECT_NE(loaded[15000], 0xAA);
}

TEST(LauncherStartupDriver, XmsProbeLeavesTheMemoryFree) {
  LauncherRun run;
  run.config.environment = {"BLASTER=A220 I5 D1"};
  // This is the smallest amount that passes, so the probe has to succeed with all of the memory
  // there is.
  run.config.xmsKb = 489;
  EXPECT_EQ(run.Run(), 0);
  // Whatever the probe takes must be given back by the end of the run, or less than 489 Kb would
  // be free.
  EXPECT_EQ(run.machine->xms().FreeKb(), 489u);
}

}  // namespace
}  // namespace tovek::launcher_test
