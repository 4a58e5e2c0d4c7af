// The `tovek` of the page: the same options, machine and programs as natively,
// with the page's screen, keys and speakers as the frontend. The page (or the
// node runner) puts the distribution folder at /dist and the console font at
// /font.psf.gz, then calls main with the options from its address; how the run
// ended goes back to it through Module.tovekEnded.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/files/screenshots.h"
#include "host/frontend_chain.h"
#include "host/host_options.h"
#include "host/player/scene_timeline.h"
#include "host/player/seek_controller.h"
#include "host/run_machine.h"
#include "host/terminal/terminal.h"
#include "host/time_limit.h"
#include "host/video/console_font.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "web/hold_at.h"
#include "web/player_commands.h"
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

// The page's scene list, "S1,S2,...,Sn/L": where each entry starts and how
// long the run lasts, in seconds.
SceneTimeline PageTimeline(const std::string& text) {
  SceneTimeline timeline;
  const char* at = text.c_str();
  for (;;) {
    char* end = nullptr;
    const double seconds = std::strtod(at, &end);
    if (end == at) break;
    const Nanos t = std::llround(seconds * double(kNanosPerSecond));
    if (*end == '/') {
      timeline.length = t;
      break;
    }
    timeline.entries.push_back({t, ""});
    if (*end != ',') break;
    at = end + 1;
  }
  return timeline;
}

// The screen stays after the run, for the screenshots the page asks for then.
std::optional<ConsoleFont> font;
std::unique_ptr<WebScreen> lastScreen;

int Run(const HostOptions& o, std::optional<Nanos> holdAt, SceneTimeline timeline) {
  std::string fontError;
  font = LoadConsoleFont(kFontFile, fontError);
  if (!font) std::fprintf(stderr, "tovek: text will show as blocks: %s\n", fontError.c_str());
  const ClockKind clock = o.clock.value_or(o.headless ? ClockKind::kVirtual : ClockKind::kReal);

  lastScreen = std::make_unique<WebScreen>(font ? &*font : nullptr);
  WebScreen& screen = *lastScreen;
  WebAudioSink speakers;
  // The page is a player as the window is: its keys pause and seek, --start-at
  // is its first seek, and the run's machines are made here, a fresh one for
  // each seek that replays.
  SeekController player(&screen, &speakers, clock);
  player.SetTimeline(std::move(timeline));
  if (o.startAt > 0) player.SeekTo(o.startAt);
  if (o.turbo) player.RefuseSeeks();
  PagePlayerCommands commands(player, screen);
  player.SetCommandSource([&commands](bool wait) { commands.Take(wait); });
  FrontendChain frontends;
  std::unique_ptr<HoldAt> hold;
  if (holdAt) {
    hold = std::make_unique<HoldAt>(*holdAt);
    frontends.Add(hold.get());
  }
  frontends.Add(&player);
  Screenshots screenshots(o.screenshots, font ? &*font : nullptr);
  if (!o.screenshots.empty()) frontends.Add(&screenshots);
  TimeLimit timeLimit(o.timeLimit.value_or(clock == ClockKind::kVirtual ? kVirtualTimeLimit : 0));
  if (timeLimit.limit() > 0) frontends.Add(&timeLimit);

  Terminal terminal;
  bool traceOpen = true;
  // A seek back replays from power-on: the trace then tells of that run.
  auto make = [&](ClockKind kind) {
    auto m = std::make_unique<Machine>(MachineConfigFrom(o, kDistFolder, kind), &frontends,
                                       player.audio());
    m->SetNoticeObserver([](const std::string& text) {
      std::fprintf(stderr, "tovek: %s\n", text.c_str());
      tovek_notice(text.c_str());
    });
    if (!o.tracePath.empty()) traceOpen = m->trace().Open(o.tracePath);
    terminal.Attach(*m);
    return m;
  };
  std::unique_ptr<Machine> first = make(o.startAt > 0 ? ClockKind::kVirtual : clock);
  if (!traceOpen) {
    std::fprintf(stderr, "tovek: cannot write the trace %s\n", o.tracePath.c_str());
    return kExitUsage;
  }

  // The page's run ends with its program: "play again" starts it anew.
  RunResult result;
  player.Run(std::move(first), make, nullptr, [&](Machine& m) {
    result = RunMachine(m, o.program, o.tail);
    return false;
  });
  Machine& machine = player.machine();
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
  // --hold T and --timeline belong to the page alone; the rest are tovek's
  // own options.
  std::vector<std::string> args;
  std::optional<Nanos> holdAt;
  SceneTimeline timeline;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--hold" && i + 1 < argc) {
      holdAt = Nanos(std::strtod(argv[++i], nullptr) * double(kNanosPerSecond));
    } else if (std::string(argv[i]) == "--timeline" && i + 1 < argc) {
      timeline = PageTimeline(argv[++i]);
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
  return Run(parsed.options, holdAt, std::move(timeline));
}
