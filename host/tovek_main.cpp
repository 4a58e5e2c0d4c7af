#include "host/tovek_main.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "host/audio_capture.h"
#include "host/console_font.h"
#include "host/frontend_chain.h"
#include "host/hand_over_audio_sink.h"
#include "host/host_options.h"
#include "host/parallel_recording.h"
#include "host/progress_line.h"
#include "host/recorder.h"
#include "host/screenshots.h"
#include "host/sdl_audio_sink.h"
#include "host/start_at.h"
#include "host/stop_on_signal.h"
#include "host/terminal.h"
#include "host/time_limit.h"
#include "host/video_codec.h"
#include "host/window.h"
#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace tovek {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFault = 70;
constexpr int kExitClosed = 130;
constexpr int kExitNotStarted = 127;
// Half an hour: far beyond the demo's few minutes.
constexpr Nanos kDefaultVirtualTimeLimit =
    1800 * kNanosPerSecond;  // as a Unix shell for a command it cannot run
constexpr const char* kDefaultRecording = "tovek.mp4";

std::string DefaultDistFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "dist";
  return (exe.parent_path() / "dist").string();
}

MachineConfig ConfigFrom(const HostOptions& o, const std::string& dir, ClockKind clock) {
  MachineConfig config;
  config.driveC = dir;
  config.clock = clock;
  config.cpu = o.cpu;
  config.v86 = o.v86;
  config.dosVersion = o.dosVersion;
  config.memoryKb = o.memoryKb;
  config.xmsKb = o.xmsKb;
  config.sound = o.sound;
  config.turbo = o.turbo;
  config.keys = o.keys;
  const char* variable = o.sound == SoundCardKind::kGus ? "ULTRASND" : "BLASTER";
  if (auto entry = SoundEnvironment(o.sound, std::getenv(variable))) {
    config.environment.push_back(*entry);
  }
  return config;
}

// How the run ended.
struct RunResult {
  int status = 0;
  bool programEnded = false;  // the program returned with its exit code
  bool poweredOff = false;    // the window was closed or the user interrupted
};

RunResult RunMachine(Machine& machine, const HostOptions& o) {
  RunResult result;
  try {
    result.status = machine.RunProgram(o.program, o.tail);
    result.programEnded = true;
  } catch (const MachineFault& fault) {
    machine.trace().Write(machine.Now(), "fault", {{"message", std::string(fault.what())}});
    std::fflush(stdout);
    EndProgressLine();
    std::fprintf(stderr, "tovek: machine fault: %s\n", fault.what());
    result.status = kExitFault;
  } catch (const PowerOff& off) {
    result.status = off.status;
    result.poweredOff = true;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    EndProgressLine();
    std::fprintf(stderr, "tovek: machine fault: %s\n", e.what());
    result.status = kExitFault;
  }
  return result;
}

// What became of the machine's refreshes, in the trace and, with --stats, on
// the terminal.
void ReportRefreshes(const HostOptions& o, Machine& machine, Window* window, Recording* recorder) {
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
}

// A run for one part of a parallel recording: the same machine and program,
// played ahead to the part's first refresh and stopped after its last, with
// nothing else written.
void RecordOnlyTheSegment(HostOptions& o) {
  o.recordPath = o.segment->path;
  o.startAt = o.segment->start;
  o.timeLimit = o.segment->end;
  o.tracePath.clear();
  o.recordAudioPath.clear();
  o.screenshots.clear();
  o.stats = false;
  o.headless = false;
}

int CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// In parts at once where that is faster: with ffmpeg, on the virtual clock,
// and more than one part (by default, on a machine of more than two cores).
std::unique_ptr<Recording> MakeRecording(const HostOptions& o, const std::string& path,
                                         const ConsoleFont* font, ClockKind clock,
                                         const std::vector<std::string>& arguments) {
  const int cores = CoresAvailable();
  const int jobs = o.jobs > 0 ? o.jobs : cores > 2 ? cores : 1;
  const bool encoded = !HasExtension(path, ".y4m") && access(kFfmpegPath, X_OK) == 0;
  if (jobs > 1 && encoded && clock == ClockKind::kVirtual && !o.segment) {
    return std::make_unique<ParallelRecording>(path, font, arguments, jobs, cores);
  }
  auto recorder = std::make_unique<Recorder>(path, font, kFfmpegPath, o.recordSize, o.scale);
  std::vector<std::string> codec = VideoCodecArguments(o.preset, o.quality);
  if (o.segment) {
    // A part begins a closed group of pictures, so that it joins the others
    // as it is.
    codec = VideoCodecArguments(o.preset, o.quality, o.segment->threads);
    codec.insert(codec.end(), {"-flags", "+cgop"});
  }
  recorder->set_video_codec(codec);
  return recorder;
}

}  // namespace

int TovekMain(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ParsedOptions parsed = ParseHostOptions(arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tovek: %s\nTry 'tovek --help' for the options.\n", parsed.error.c_str());
    return kExitUsage;
  }
  if (parsed.options.segment) RecordOnlyTheSegment(parsed.options);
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
  if (std::string problem = CheckOutputFolders(o, recordPath); !problem.empty()) {
    std::fprintf(stderr, "tovek: %s\n", problem.c_str());
    return kExitUsage;
  }
  if (!font && (useWindow || !recordPath.empty() || !o.screenshots.empty())) {
    std::fprintf(stderr, "tovek: text will show as blocks: %s\n", fontError.c_str());
  }
  ClockKind clock = o.clock.value_or(useWindow ? ClockKind::kReal : ClockKind::kVirtual);

  FrontendChain frontends;
  std::unique_ptr<Window> window;
  std::unique_ptr<Recording> recorder;
  std::unique_ptr<StopOnSignal> stopOnSignal;
  std::unique_ptr<SdlAudioSink> speakers;
  std::unique_ptr<AudioCapture> capture;
  WavFile audioFile;
  AudioSink* audio = nullptr;
  Frontend* shown = nullptr;  // the window or the recording

  if (useWindow) {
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
    signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg must not take the run with it
    recorder = MakeRecording(o, recordPath, fontPtr, clock, arguments);
    std::string error, notice;
    if (!recorder->Open(error, notice)) {
      std::fprintf(stderr, "tovek: %s\n", error.c_str());
      return kExitUsage;
    }
    if (!notice.empty()) std::fprintf(stderr, "tovek: %s\n", notice.c_str());
    recorder->set_progress(isatty(2));
    shown = recorder.get();
    // A part of a parallel recording leaves its sound out of the join: its
    // music is heard by nobody, and its track is silence.
    if (!o.segment) audio = &recorder->audio();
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
  if (o.startAt > 0) {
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
  if (recorder || audioFile.isOpen()) {
    // Interrupted, the run removes what it had half written.
    stopOnSignal = std::make_unique<StopOnSignal>();
    frontends.Add(stopOnSignal.get());
  }
  Screenshots screenshots(o.screenshots, fontPtr);
  if (!o.screenshots.empty()) frontends.Add(&screenshots);
  TimeLimit timeLimit(
      o.timeLimit.value_or(clock == ClockKind::kVirtual ? kDefaultVirtualTimeLimit : 0));
  if (timeLimit.limit() > 0) frontends.Add(&timeLimit);

  Machine machine(ConfigFrom(o, dir, o.startAt > 0 ? ClockKind::kVirtual : clock), &frontends,
                  audio);
  running = &machine;
  if (!o.tracePath.empty() && !machine.trace().Open(o.tracePath)) {
    std::fprintf(stderr, "tovek: cannot write the trace %s\n", o.tracePath.c_str());
    return kExitUsage;
  }
  Terminal terminal;
  terminal.Attach(machine);

  RunResult result;
  if (window) {
    window->SetKeyboard(&machine.keyboard());
    std::atomic<bool> finished{false};
    std::thread runner([&] {
      result = RunMachine(machine, o);
      if (result.programEnded) window->ShowFinal(machine.vga().Snapshot());
      finished = true;
    });
    if (!window->Run(finished)) {
      // Closed: the machine stops at its next chance to serve the host. One
      // that never gives it one is cut off.
      for (int i = 0; i < 100 && !finished; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!finished) {
        std::fflush(stdout);
        _exit(kExitClosed);
      }
      runner.join();
      ReportRefreshes(o, machine, window.get(), nullptr);
      return kExitClosed;
    }
    runner.join();
  } else {
    result = RunMachine(machine, o);
  }
  ReportRefreshes(o, machine, window.get(), recorder.get());
  // Nothing half-made stays behind.
  auto abandonOutputs = [&] {
    if (recorder) recorder->Abandon();
    if (audioFile.isOpen()) {
      std::string ignored;
      audioFile.Close(ignored);
      std::remove(o.recordAudioPath.c_str());
    }
  };
  // The progress line ends before the messages and the screen of the end.
  if (recorder) recorder->EndProgress(machine.Now());
  if (result.poweredOff && result.status == TimeLimit::kExitStatus) {
    // What was made up to the limit is kept.
    std::fflush(stdout);
    std::fprintf(stderr, "tovek: stopped after %g s of machine time (--time-limit)\n",
                 double(timeLimit.limit()) / double(kNanosPerSecond));
    result.poweredOff = false;
  }
  if (result.poweredOff) {
    // Closed or interrupted: nothing half-made stays behind.
    abandonOutputs();
    return result.status;
  }

  if (result.programEnded)
    terminal.Conclude(machine.vga().Snapshot(), o.noScreen, true);
  else
    terminal.Conclude(VideoFrame{}, true, false);

  int status = result.status;
  if (result.programEnded && status < 0) {
    // The shell could not start the program: EXEC's DOS error, negated.
    std::fprintf(stderr, "tovek: cannot start %s: %s\n", o.program.c_str(),
                 machine.dos().execRefusal().c_str());
    // Nothing ran: there is nothing to record or to take a picture of.
    abandonOutputs();
    return kExitNotStarted;
  }
  std::vector<std::string> errors;
  if (gate && !gate->open()) {
    // Nothing was handed over: there is no recording of nothing.
    char text[96];
    std::snprintf(text, sizeof text, "--start-at: the run ended at %.3f s, before it",
                  double(machine.Now()) / double(kNanosPerSecond));
    errors.push_back(text);
    abandonOutputs();
  }
  screenshots.Finish(machine.Now(), errors);
  if (std::string error; !machine.trace().Close(error)) {
    errors.push_back("the trace " + o.tracePath + " could not be written: " + error);
  }
  if (recorder && !(gate && !gate->open())) {
    std::string error;
    if (!recorder->Finish(machine.Now(), error)) {
      errors.push_back(error);
      // Interrupted after the run, while the recording was being completed.
      if (int signal = StopOnSignal::Received()) status = 128 + signal;
    }
  }
  if (audioFile.isOpen()) {
    if (capture) capture->PadTo(machine.Now());
    std::string error;
    if (!audioFile.Close(error)) errors.push_back(error);
  }
  for (const std::string& e : errors) std::fprintf(stderr, "tovek: %s\n", e.c_str());
  if (!errors.empty() && status == 0) status = 1;
  return status;
}

}  // namespace tovek
