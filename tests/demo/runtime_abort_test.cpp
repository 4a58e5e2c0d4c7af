/*
 * Runs abort-key polling and the fatal-error exit inside a probe's machine and checks what the
 * program leaves behind: poll results, console text, exit code, timer vector and video mode.
 */
#include "demo/runtime/abort_key.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/frame_timer.h"
#include "doslib/interrupts.h"
#include "machine/frontend.h"
#include "machine/vga.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

TEST(DemoAbortKey, OneCharacterPerPollAndEscapeStaysSet) {
  tovek::MachineConfig config;
  // The literal is in two pieces because a hex escape takes every hex digit after it: "\x1bc"
  // would be one character, not Escape followed by c.
  for (char c : std::string("ab\x1b"
                            "c"))
    config.keys.push_back({0, uint8_t(c)});
  DemoProbe probe(config);
  probe.Run([&] {
    std::vector<uint16_t> polls;
    // Six polls for four keys: a and b give 0, Escape gives 1, and the last three polls still give
    // 1.
    for (int i = 0; i < 6; ++i) polls.push_back(demo::PollAbortKey());
    EXPECT_EQ(polls, (std::vector<uint16_t>{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(demo::AbortRequested, 1);
  });
}

TEST(DemoFatalError, EndsFromAnyStateWithTextModeTheMessageAnd255) {
  struct Case {
    const char* message;
    bool graphicsAndTimer;
  };
  const Case cases[] = {{demo::kFileNotFound, false}, {demo::kNoMemory, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DemoProbe probe;
    tovek::FarPtr bios{};
    int code = probe.RunUntilExit([&] {
      // Read before the frame timer may replace the vector, so the check after the exit has the
      // original to compare with.
      bios = dos::GetVector(0x08);
      if (c.graphicsAndTimer) {
        dos::regs().ax = 0x0013;
        dos::Int(0x10);
        demo::StartFrameTimer(60);
      }
      demo::FatalError(c.message);
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(probe.console, std::string(c.message) + "\r\n");
    EXPECT_EQ(probe.machine().memory().Vector(0x08), bios);
    EXPECT_EQ(probe.machine().vga().mode(), tovek::VideoMode::kText);
  }
}

}  // namespace
}  // namespace demo_test
