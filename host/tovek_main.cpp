#include "host/tovek_main.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "host/audio_capture.h"
#include "host/bus_watchdog.h"
#include "host/console_font.h"
#include "host/frontend_chain.h"
#include "host/hand_over_audio_sink.h"
#include "host/host_options.h"
#include "host/leftovers.h"
#include "host/output_paths.h"
#include "host/progress_line.h"
#include "host/recorder.h"
#include "host/run_machine.h"
#include "host/run_outputs.h"
#include "host/screenshots.h"
#include "host/sdl_audio_sink.h"
#include "host/seek_controller.h"
#include "host/standard_streams.h"
#include "host/start_at.h"
#include "host/stop_on_signal.h"
#include "host/stop_on_write_failure.h"
#include "host/terminal.h"
#include "host/time_limit.h"
#include "host/timeline_pass.h"
#include "host/window.h"
#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

// Half an hour: far beyond the demo's few minutes.
constexpr Nanos kDefaultVirtualTimeLimit = 1800 * kNanosPerSecond;
constexpr const char* kDefaultRecording = "tovek.mp4";

std::string DefaultDistFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "dist";
  return (exe.parent_path() / "dist").string();
}

// What became of the machine's refreshes, in the trace and, with --stats, on
// the terminal.
void ReportRefreshes(const HostOptions& o, Machine& machine, Window* window, Recorder* recorder,
                     std::chrono::steady_clock::time_point started) {
  if (window) {
    const Window::Stats s = window->stats();
    machine.trace().Write(machine.Now(), "refreshes",
                          {{"shown", int64_t(s.shown)},
                           {"repeated", int64_t(s.repeated)},
                           {"dropped", int64_t(s.dropped)}});
    if (o.stats) {
      std::fprintf(stderr, "tovek: refreshes: %llu shown, %llu repeated, %llu dropped\n",
                   static_cast<unsigned long long>(s.shown),
                   static_cast<unsigned long long>(s.repeated),
                   static_cast<unsigned long long>(s.dropped));
    }
  }
  // A recording takes every refresh: its counts stay out of the trace, which
  // is the machine's and the same however it is watched.
  if (recorder) {
    if (o.stats) {
      std::fprintf(stderr, "tovek: recorded %llu frames, %llu of them repeats\n",
                   static_cast<unsigned long long>(recorder->frames()),
                   static_cast<unsigned long long>(recorder->repeated()));
    }
  }
  // Nothing shown: how far the machine went, and how fast.
  if (!window && !recorder && o.stats) {
    const double host =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "tovek: %llu refreshes in %.3f s of machine time, %.3f s of host time\n",
                 static_cast<unsigned long long>(machine.vga().Snapshot().number),
                 double(machine.Now()) / double(kNanosPerSecond), host);
  }
}

}  // namespace

int TovekMain(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  OpenClosedStandardStreams();
  ParsedOptions parsed = ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tovek: %s\nTry 'tovek --help' for the options.\n", parsed.error.c_str());
    return kExitUsage;
  }
  const HostOptions& o = parsed.options;
  if (o.help) {
    std::fputs(HostUsage().c_str(), stdout);
    return 0;
  }
  std::string dir = o.dir.empty() ? DefaultDistFolder() : o.dir;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "tovek: %s is not a folder (drive C:)\n", dir.c_str());
    return kExitUsage;
  }

  std::string fontError;
  std::optional<ConsoleFont> font = LoadConsoleFont(kDefaultConsoleFont, fontError);
  const ConsoleFont* fontPtr = font ? &*font : nullptr;

  // The window where a display works; otherwise a recording.
  std::string recordPath = o.recordPath;
  bool useWindow = false;
  if (!o.headless && recordPath.empty()) {
    useWindow = DisplayAvailable();
    if (!useWindow) {
      recordPath = kDefaultRecording;
      std::fprintf(stderr, "tovek: no display; recording the run to %s\n", recordPath.c_str());
    }
  }
  // Every output's place is checked before a run that may be long.
  const std::vector<PlannedOutput> outputs =
      PlannedOutputs(o, recordPath.empty() ? std::vector<PlannedOutput>{}
                                           : RecordingOutputs(recordPath, kFfmpegPath));
  if (std::string problem = CheckOutputs(outputs, dir); !problem.empty()) {
    std::fprintf(stderr, "tovek: %s\n", problem.c_str());
    return kExitUsage;
  }
  // Interrupted, the run removes what it had half written: from before the
  // first part file is made.
  std::unique_ptr<StopOnSignal> stopOnSignal;
  if (!outputs.empty()) stopOnSignal = std::make_unique<StopOnSignal>();
  if (!font && (useWindow || !recordPath.empty() || !o.screenshots.empty())) {
    std::fprintf(stderr, "tovek: text will show as blocks: %s\n", fontError.c_str());
  }
  ClockKind clock = o.clock.value_or(useWindow ? ClockKind::kReal : ClockKind::kVirtual);
  // A program's own work takes no machine time, so on the virtual clock a scene
  // that draws as fast as the card lets it would draw without end once the
  // card's bandwidth is lifted: time would only pass by its bus calls.
  if (o.turbo && clock == ClockKind::kVirtual) {
    std::fprintf(stderr, "tovek: --turbo needs the real clock (a window, or --clock real)\n");
    return kExitUsage;
  }
  // The shell's environment holds the sound card's variable: one too long for
  // DOS is the user's to mend before the run.
  if (auto entry = SoundEnvironment(o.sound, std::getenv(SoundVariable(o.sound)));
      entry && !Dos::EnvironmentFits({*entry})) {
    std::fprintf(stderr,
                 "tovek: %s is too long for the DOS environment (%zu characters; it holds %u "
                 "bytes at most)\n",
                 SoundVariable(o.sound), entry->size() - std::strlen(SoundVariable(o.sound)) - 1,
                 unsigned(Dos::kMaxEnvironmentBytes));
    return kExitUsage;
  }
  if (o.turbo && o.startAt > 0) {
    std::fprintf(stderr,
                 "tovek: --turbo cannot go with --start-at, which plays ahead on the "
                 "virtual clock\n");
    return kExitUsage;
  }

  FrontendChain frontends;
  std::unique_ptr<Window> window;
  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<SdlAudioSink> speakers;
  std::unique_ptr<AudioCapture> capture;
  WavOutput audioFile;
  AudioSink* audio = nullptr;
  Frontend* shown = nullptr;  // the window or the recording
  // The player's machines go before the speakers they play on; the pass that
  // delivers the timeline goes before the player.
  std::unique_ptr<SeekController> player;
  TimelinePass timelinePass;

  if (useWindow) {
    // The player's timeline: the same run, headless, beside this one.
    timelinePass.Start([&](const std::string& tracePath) {
      TimeLimit limit(kDefaultVirtualTimeLimit);
      Machine pass(MachineConfigFrom(o, dir, ClockKind::kVirtual), &limit);
      if (!pass.trace().Open(tracePath)) _exit(1);
      // What goes wrong is for the watched run to say.
      bool ended = false;
      try {
        pass.RunProgram(o.program, o.tail);
        ended = true;
      } catch (...) {
      }
      std::string error;
      if (!pass.trace().Close(error) || !ended) _exit(1);
    });
    window = std::make_unique<Window>(fontPtr, o.scale);
    std::string error;
    if (!window->Open(error)) {
      std::fprintf(stderr, "tovek: %s\n", error.c_str());
      return 1;
    }
    shown = window.get();
    speakers = std::make_unique<SdlAudioSink>();
    audio = speakers.get();
    if (!o.recordAudioPath.empty()) {
      std::fprintf(stderr, "tovek: --record-audio works with --record or --headless; ignored\n");
    }
  } else if (!recordPath.empty()) {
    recorder = std::make_unique<Recorder>(recordPath, fontPtr, kFfmpegPath, o.recordSize, o.scale);
    std::string error, notice;
    if (!recorder->Open(error, notice)) {
      std::fprintf(stderr, "tovek: %s\n", error.c_str());
      return kExitUsage;
    }
    if (!notice.empty()) std::fprintf(stderr, "tovek: %s\n", notice.c_str());
    recorder->set_progress(isatty(2));
    shown = recorder.get();
    audio = &recorder->audio();
  }
  if (!useWindow && !o.recordAudioPath.empty()) {
    std::string error;
    if (!audioFile.Open(o.recordAudioPath, AudioCapture::kRate, AudioCapture::kChannels, error)) {
      std::fprintf(stderr, "tovek: %s\n", error.c_str());
      return kExitUsage;
    }
    if (recorder) {
      recorder->audio().AddOutput(&audioFile);
    } else {
      capture = std::make_unique<AudioCapture>();
      capture->AddOutput(&audioFile);
      audio = capture.get();
    }
  }
  // Played ahead: the window or the recording, and the sound, begin at the
  // first refresh from --start-at on, the clock going on from there as chosen.
  Machine* running = nullptr;
  std::unique_ptr<HandOverAudioSink> handOverAudio;
  std::unique_ptr<StartAtGate> gate;
  // The window is a player: its keys pause and seek, --start-at is its first
  // seek.
  if (window) {
    player = std::make_unique<SeekController>(window.get(), audio, clock);
    timelinePass.Deliver([&](SceneTimeline timeline) { player->SetTimeline(std::move(timeline)); });
    audio = player->audio();
    if (o.startAt > 0) player->SeekTo(o.startAt);
    if (o.turbo) player->RefuseSeeks();
    player->SetLandingObserver([&] { window->CountAfresh(); });
    window->SetPlayer(player.get());
    frontends.Add(player.get());
  } else if (o.startAt > 0) {
    if (audio) {
      handOverAudio = std::make_unique<HandOverAudioSink>(audio);
      audio = handOverAudio.get();
    }
    gate = std::make_unique<StartAtGate>(o.startAt, shown, [&](Nanos frameTime) {
      if (recorder) recorder->StartAt(frameTime);
      if (capture) capture->StartAt(frameTime);
      if (handOverAudio) handOverAudio->HandOver(running->Now());
      if (clock == ClockKind::kReal) running->clock().ContinueInRealTime();
    });
    frontends.Add(gate.get());
  } else if (shown) {
    frontends.Add(shown);
  }
  Screenshots screenshots(o.screenshots, fontPtr);
  RunOutputs runOutputs(recorder.get(), audioFile.isOpen() ? &audioFile : nullptr,
                        o.screenshots.empty() ? nullptr : &screenshots);
  StopOnWriteFailure stopOnWriteFailure;
  if (stopOnSignal) {
    // A signal or a file that cannot be written ends the run.
    frontends.Add(stopOnSignal.get());
    stopOnWriteFailure.Watch([&] { return runOutputs.failed(); });
    frontends.Add(&stopOnWriteFailure);
  }
  if (!o.screenshots.empty()) frontends.Add(&screenshots);
  TimeLimit timeLimit(
      o.timeLimit.value_or(clock == ClockKind::kVirtual ? kDefaultVirtualTimeLimit : 0));
  if (timeLimit.limit() > 0) frontends.Add(&timeLimit);

  auto makeMachine = [&](ClockKind kind) {
    return std::make_unique<Machine>(MachineConfigFrom(o, dir, kind), &frontends, audio);
  };
  std::unique_ptr<Machine> first = makeMachine(o.startAt > 0 ? ClockKind::kVirtual : clock);
  running = first.get();
  if (std::string error;
      !o.tracePath.empty() && !runOutputs.OpenTrace(first->trace(), o.tracePath, error)) {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
    return kExitUsage;
  }
  Terminal terminal;
  terminal.Attach(*first);

  RunResult result;
  if (window) {
    std::atomic<bool> finished{false};
    // At the end the window keeps the last screen, until a key ends it or a
    // seek takes the run back.
    player->SetEndObserver([&](Machine* ended) {
      if (ended) window->ShowFinal(ended->vga().Snapshot());
      finished = ended != nullptr;
    });
    std::thread runner([&] {
      // A seek back replays from power-on: the trace then tells of that run.
      auto replay = [&](ClockKind kind) {
        auto m = makeMachine(kind);
        if (!o.tracePath.empty()) runOutputs.ReopenTrace(m->trace());
        terminal.Attach(*m);
        return m;
      };
      player->Run(
          std::move(first), replay,
          [&](Machine* m) { window->SetKeyboard(m ? &m->keyboard() : nullptr); },
          [&](Machine& m) {
            result = RunMachine(m, o.program, o.tail);
            return result.programEnded;
          });
      finished = true;
    });
    if (!window->Run(finished)) {
      player->Release();
      // Closed: the machine stops at its next chance to serve the host. One
      // that never gives it one is cut off.
      for (int i = 0; i < 100 && !finished; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!finished) {
        std::fflush(stdout);
        RemoveLeftoversNow();
        _exit(kExitClosed);
      }
      runner.join();
      ReportRefreshes(o, player->machine(), window.get(), nullptr, started);
      runOutputs.Abandon();
      return kExitClosed;
    }
    player->Release();
    runner.join();
  } else {
    result = RunMachine(*first, o.program, o.tail);
  }
  Machine& machine = player ? player->machine() : *first;
  ReportRefreshes(o, machine, window.get(), recorder.get(), started);
  // The progress line ends before the messages and the screen of the end.
  if (recorder) recorder->EndProgress(machine.Now());
  if (result.poweredOff && result.status == TimeLimit::kExitStatus) {
    // What was made up to the limit is kept.
    std::fflush(stdout);
    std::fprintf(stderr, "tovek: stopped after %g s of machine time (--time-limit)\n",
                 double(timeLimit.limit()) / double(kNanosPerSecond));
    result.poweredOff = false;
  }
  std::vector<std::string> errors;
  if (stopOnWriteFailure.stopped()) {
    // Cut short where the first file could not be written.
    runOutputs.Fail(machine.Now(), errors);
    terminal.Conclude(VideoFrame{}, true, false);
    for (const std::string& e : errors) std::fprintf(stderr, "tovek: %s\n", e.c_str());
    return StopOnWriteFailure::kExitStatus;
  }
  if (result.poweredOff || StopSignal() != 0) {
    // Closed or interrupted: nothing half-made stays behind.
    runOutputs.Abandon();
    return result.poweredOff ? result.status : 128 + StopSignal();
  }

  int outError = result.programEnded ? terminal.Conclude(machine.vga().Snapshot(), o.noScreen, true)
                                     : terminal.Conclude(VideoFrame{}, true, false);

  int status = result.status;
  if (result.programEnded && status < 0) {
    // The shell could not start the program: EXEC's DOS error, negated.
    std::fprintf(stderr, "%s\n", CannotStartMessage(machine, o.program).c_str());
    // Nothing ran: there is nothing to record, trace or take a picture of.
    runOutputs.Abandon();
    return kExitNotStarted;
  }
  if (gate && !gate->open()) {
    // Nothing was handed over: there is no recording of nothing.
    char text[200];
    const double end = double(machine.Now()) / double(kNanosPerSecond);
    if (machine.Now() < o.startAt) {
      std::snprintf(text, sizeof text, "--start-at: the run ended at %.3f s, before it", end);
    } else {
      std::snprintf(text, sizeof text,
                    "--start-at: the run ended at %.3f s, after %g s but before the next refresh "
                    "of the screen (one every %.1f ms): nothing to show or record",
                    end, double(o.startAt) / double(kNanosPerSecond),
                    1000.0 * kRefreshRateDenominator / kRefreshRateNumerator);
    }
    errors.push_back(text);
    runOutputs.Abandon();
  }
  if (result.programEnded && !machine.dos().execRefusal().empty() && runOutputs.any()) {
    // A program the run needed could not be started (said above): what was
    // made shows only that, and an earlier file of the same name is kept.
    std::fprintf(stderr, "tovek: no output kept: a program of the run could not be started\n");
    runOutputs.Abandon();
  }
  if (capture) capture->PadTo(machine.Now());
  runOutputs.Complete(machine.Now(), errors);
  if (StopSignal() != 0) return 128 + StopSignal();
  if (outError != 0) {
    errors.push_back(std::string("cannot write to standard output: ") + std::strerror(outError));
  }
  for (const std::string& e : errors) std::fprintf(stderr, "tovek: %s\n", e.c_str());
  if (!errors.empty() && status == 0) status = 1;
  if (machine.held()) {
    // Its thread is still in the program's code, and may hold host pointers
    // into the machine's memory: the machine must not be taken apart.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}

}  // namespace tovek
