// The `tovek` of the page: the same options, machine and programs as natively,
// with the page's screen, keys and speakers as the frontend. The page (or the
// node runner) puts the distribution folder at /dist and the console font at
// /font.psf.gz, then calls main with the options from its address; how the run
// ended goes back to it through Module.tovekEnded.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/hand_over_audio_sink.h"
#include "host/files/screenshots.h"
#include "host/frontend_chain.h"
#include "host/host_options.h"
#include "host/player/start_at.h"
#include "host/run_machine.h"
#include "host/terminal/terminal.h"
#include "host/time_limit.h"
#include "host/video/console_font.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "web/hold_at.h"
#include "web/web_audio_sink.h"
#include "web/web_screen.h"

namespace tovek {
namespace {

constexpr const char* kDistFolder = "/dist";
constexpr const char* kFontFile = "/font.psf.gz";
constexpr Nanos kVirtualTimeLimit = 1800 * kNanosPerSecond;

// kind: "ended" (the program's exit code), "stopped" (the page or ?hold ended
// it), "fault", "not started"; the message is what the terminal printed last.
EM_JS(void, tovek_ended, (const char* kind, int status, const char* message), {
  if (Module.tovekEnded) Module.tovekEnded(UTF8ToString(kind), status, UTF8ToString(message));
});
EM_JS(void, tovek_notice, (const char* text), {
  if (Module.tovekNotice) Module.tovekNotice(UTF8ToString(text));
});

// The screen stays after the run, for the screenshots the page asks for then.
std::optional<ConsoleFont> font;
std::unique_ptr<WebScreen> lastScreen;

int Run(const HostOptions& o, std::optional<Nanos> holdAt) {
  std::string fontError;
  font = LoadConsoleFont(kFontFile, fontError);
  if (!font) std::fprintf(stderr, "tovek: text will show as blocks: %s\n", fontError.c_str());
  const ClockKind clock = o.clock.value_or(o.headless ? ClockKind::kVirtual : ClockKind::kReal);

  lastScreen = std::make_unique<WebScreen>(font ? &*font : nullptr);
  WebScreen& screen = *lastScreen;
  WebAudioSink speakers;
  AudioSink* audio = &speakers;
  FrontendChain frontends;
  std::unique_ptr<HoldAt> hold;
  if (holdAt) {
    hold = std::make_unique<HoldAt>(*holdAt);
    frontends.Add(hold.get());
  }
  Machine* running = nullptr;
  std::unique_ptr<HandOverAudioSink> handOverAudio;
  std::unique_ptr<StartAtGate> gate;
  if (o.startAt > 0) {
    handOverAudio = std::make_unique<HandOverAudioSink>(audio);
    audio = handOverAudio.get();
    gate = std::make_unique<StartAtGate>(o.startAt, &screen, [&](Nanos) {
      handOverAudio->HandOver(running->Now());
      if (clock == ClockKind::kReal) running->clock().ContinueInRealTime();
    });
    frontends.Add(gate.get());
  } else {
    frontends.Add(&screen);
  }
  Screenshots screenshots(o.screenshots, font ? &*font : nullptr);
  if (!o.screenshots.empty()) frontends.Add(&screenshots);
  TimeLimit timeLimit(o.timeLimit.value_or(clock == ClockKind::kVirtual ? kVirtualTimeLimit : 0));
  if (timeLimit.limit() > 0) frontends.Add(&timeLimit);

  Machine machine(MachineConfigFrom(o, kDistFolder, o.startAt > 0 ? ClockKind::kVirtual : clock),
                  &frontends, audio);
  running = &machine;
  machine.SetNoticeObserver([](const std::string& text) {
    std::fprintf(stderr, "tovek: %s\n", text.c_str());
    tovek_notice(text.c_str());
  });
  if (!o.tracePath.empty() && !machine.trace().Open(o.tracePath)) {
    std::fprintf(stderr, "tovek: cannot write the trace %s\n", o.tracePath.c_str());
    return kExitUsage;
  }
  Terminal terminal;
  terminal.Attach(machine);

  RunResult result = RunMachine(machine, o.program, o.tail);
  std::string traceError;
  machine.trace().Close(traceError);
  if (result.poweredOff) {
    screen.Flush();
    tovek_ended("stopped", result.status, "");
    return result.status;
  }
  if (!result.programEnded) {
    screen.Flush();
    tovek_ended("fault", result.status, "");
    return result.status;
  }
  const VideoFrame final = machine.vga().Snapshot();
  terminal.Conclude(final, o.noScreen, true);
  if (result.status < 0) {
    const std::string message = CannotStartMessage(machine, o.program);
    std::fprintf(stderr, "%s\n", message.c_str());
    tovek_ended("not started", kExitNotStarted, message.c_str());
    return kExitNotStarted;
  }
  screen.ShowFinal(final);
  std::vector<std::string> errors;
  screenshots.Finish(machine.Now(), errors);
  for (const std::string& e : errors) std::fprintf(stderr, "tovek: %s\n", e.c_str());
  const int status = !errors.empty() && result.status == 0 ? 1 : result.status;
  tovek_ended("ended", status, "");
  return status;
}

}  // namespace
}  // namespace tovek

// The page's F12 once the run has ended and the worker listens again.
extern "C" EMSCRIPTEN_KEEPALIVE void TovekSaveScreenshot() {
  if (tovek::lastScreen) tovek::lastScreen->SaveScreenshot();
}

int main(int argc, char** argv) {
  using namespace tovek;
  // --hold T belongs to the page alone; the rest are tovek's own options.
  std::vector<std::string> args;
  std::optional<Nanos> holdAt;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--hold" && i + 1 < argc) {
      holdAt = Nanos(std::strtod(argv[++i], nullptr) * double(kNanosPerSecond));
    } else {
      args.push_back(argv[i]);
    }
  }
  ParsedOptions parsed = ParseHostOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tovek: %s\n", parsed.error.c_str());
    tovek_ended("not started", kExitUsage, ("tovek: " + parsed.error).c_str());
    return kExitUsage;
  }
  return Run(parsed.options, holdAt);
}
