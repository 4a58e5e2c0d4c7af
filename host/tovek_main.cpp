#include "host/tovek_main.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "host/audio/audio_capture.h"
#include "host/audio/hand_over_audio_sink.h"
#include "host/audio/sdl_audio_sink.h"
#include "host/bus_watchdog.h"
#include "host/files/leftovers.h"
#include "host/files/output_paths.h"
#include "host/files/run_outputs.h"
#include "host/files/screenshots.h"
#include "host/files/stop_on_write_failure.h"
#include "host/frontend_chain.h"
#include "host/host_options.h"
#include "host/player/seek_controller.h"
#include "host/player/start_at.h"
#include "host/player/timeline_pass.h"
#include "host/recorder/parallel_recording.h"
#include "host/recorder/progress_line.h"
#include "host/recorder/recorder.h"
#include "host/recorder/segment_control.h"
#include "host/recorder/video_codec.h"
#include "host/run_machine.h"
#include "host/standard_streams.h"
#include "host/stop_on_signal.h"
#include "host/terminal/terminal.h"
#include "host/time_limit.h"
#include "host/video/console_font.h"
#include "host/window/window.h"
#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/music_library_thread.h"
#include "machine/program_module_probe_ahead.h"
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
void ReportRefreshes(const HostOptions& o, Machine& machine, Window* window, Recording* recorder,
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
    auto parallel = std::make_unique<ParallelRecording>(path, font, arguments, jobs, cores);
    parallel->set_split_every_part(o.splitParts);
    return parallel;
  }
  auto recorder = std::make_unique<Recorder>(path, font, kFfmpegPath, o.recordSize, o.scale);
  std::vector<std::string> codec = VideoCodecArguments(o.preset, o.quality);
  if (o.segment) {
    // A part begins a closed group of pictures, so that it joins the others
    // as it is.
    codec = VideoCodecArguments(o.preset, o.quality, o.segment->threads);
    codec.insert(codec.end(), {"-flags", "+cgop"});
    recorder->set_picture_only(true);
  }
  recorder->set_video_codec(codec);
  return recorder;
}

// One run of the command: what it is shown on, records and writes, built from
// the options before the machine starts; the run itself; and its end. Each
// step that can end the command before the run returns its exit status.
class HostRun {
 public:
  // `arguments`: the command line after the program's name, which the runs of a
  // recording's parts repeat.
  HostRun(const HostOptions& o, std::vector<std::string> arguments,
          std::chrono::steady_clock::time_point started)
      : o_(o), arguments_(std::move(arguments)), started_(started) {}

  std::optional<int> CheckBeforeTheRun();
  std::optional<int> BuildOutputs();
  std::optional<int> BuildMachine();
  std::optional<int> Run();
  int Finish();

 private:
  const ConsoleFont* font() const { return font_ ? &*font_ : nullptr; }
  std::optional<int> BuildWindow();
  std::optional<int> BuildRecording();
  std::optional<int> BuildAudioFile();
  void BuildFrontends();
  std::optional<int> RunInTheWindow();
  std::string StartAtMissed() const;

  const HostOptions& o_;
  const std::vector<std::string> arguments_;
  const std::chrono::steady_clock::time_point started_;
  std::string dir_;
  std::optional<ConsoleFont> font_;
  std::string fontError_;
  std::string recordPath_;
  bool useWindow_ = false;
  ClockKind clock_ = ClockKind::kVirtual;
  std::vector<PlannedOutput> outputs_;
  std::unique_ptr<StopOnSignal> stopOnSignal_;

  // Destroyed in the reverse order: the machine first, then what it runs on.
  FrontendChain frontends_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Recording> recorder_;
  std::unique_ptr<SdlAudioSink> speakers_;
  std::unique_ptr<AudioCapture> capture_;
  WavOutput audioFile_;
  AudioSink* audio_ = nullptr;
  Frontend* shown_ = nullptr;  // the window or the recording
  // The player's machines go before the speakers they play on; the pass that
  // delivers the timeline goes before the player.
  std::unique_ptr<SeekController> player_;
  TimelinePass timelinePass_;
  Machine* running_ = nullptr;
  std::unique_ptr<HandOverAudioSink> handOverAudio_;
  std::unique_ptr<StartAtGate> gate_;
  std::unique_ptr<Screenshots> screenshots_;
  std::unique_ptr<RunOutputs> runOutputs_;
  StopOnWriteFailure stopOnWriteFailure_;
  std::unique_ptr<TimeLimit> timeLimit_;
  std::unique_ptr<SegmentControl> segmentControl_;
  std::unique_ptr<Machine> first_;
  Terminal terminal_;
  RunResult result_;
};

// The folder, the frontend, the outputs' places and the machine's settings,
// all checked before a run that may be long.
std::optional<int> HostRun::CheckBeforeTheRun() {
  dir_ = o_.dir.empty() ? DefaultDistFolder() : o_.dir;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir_, ec)) {
    std::fprintf(stderr, "tovek: %s is not a folder (drive C:)\n", dir_.c_str());
    return kExitUsage;
  }
  // What the start of the machine will wait for, begun now that a run is
  // certain to start: the program modules' probes, then the music library's
  // tables. The probes are forked first, while the process has no other
  // thread: a child forked beside a thread that holds a lock (the
  // allocator's, the loader's) could wait for it for ever.
  ProbeProgramModulesAheadIn(dir_);
  if (o_.sound != SoundCardKind::kNone) StartMusicLibraryWarmUp();
  font_ = LoadConsoleFont(kDefaultConsoleFont, fontError_);

  // The window where a display works; otherwise a recording.
  recordPath_ = o_.recordPath;
  if (!o_.headless && recordPath_.empty()) {
    useWindow_ = DisplayAvailable();
    if (!useWindow_) {
      recordPath_ = kDefaultRecording;
      std::fprintf(stderr, "tovek: no display; recording the run to %s\n", recordPath_.c_str());
    }
  }
  outputs_ = PlannedOutputs(o_, recordPath_.empty() ? std::vector<PlannedOutput>{}
                                                    : RecordingOutputs(recordPath_, kFfmpegPath));
  if (std::string problem = CheckOutputs(outputs_, dir_); !problem.empty()) {
    std::fprintf(stderr, "tovek: %s\n", problem.c_str());
    return kExitUsage;
  }
  // Interrupted, the run removes what it had half written: from before the
  // first part file is made.
  if (!outputs_.empty()) stopOnSignal_ = std::make_unique<StopOnSignal>();
  if (!font_ && (useWindow_ || !recordPath_.empty() || !o_.screenshots.empty())) {
    std::fprintf(stderr, "tovek: text will show as blocks: %s\n", fontError_.c_str());
  }
  clock_ = o_.clock.value_or(useWindow_ ? ClockKind::kReal : ClockKind::kVirtual);
  // A program's own work takes no machine time, so on the virtual clock a scene
  // that draws as fast as the card lets it would draw without end once the
  // card's bandwidth is lifted: time would only pass by its bus calls.
  if (o_.turbo && clock_ == ClockKind::kVirtual) {
    std::fprintf(stderr, "tovek: --turbo needs the real clock (a window, or --clock real)\n");
    return kExitUsage;
  }
  // The shell's environment holds the sound card's variable: one too long for
  // DOS is the user's to mend before the run.
  if (auto entry = SoundEnvironment(o_.sound, std::getenv(SoundVariable(o_.sound)));
      entry && !Dos::EnvironmentFits({*entry})) {
    std::fprintf(stderr,
                 "tovek: %s is too long for the DOS environment (%zu characters; it holds %u "
                 "bytes at most)\n",
                 SoundVariable(o_.sound), entry->size() - std::strlen(SoundVariable(o_.sound)) - 1,
                 unsigned(Dos::kMaxEnvironmentBytes));
    return kExitUsage;
  }
  if (o_.turbo && o_.startAt > 0) {
    std::fprintf(stderr,
                 "tovek: --turbo cannot go with --start-at, which plays ahead on the "
                 "virtual clock\n");
    return kExitUsage;
  }
  return std::nullopt;
}

std::optional<int> HostRun::BuildWindow() {
  // The player's timeline: the same run, headless, beside this one.
  timelinePass_.Start([this](const std::string& tracePath) {
    TimeLimit limit(kDefaultVirtualTimeLimit);
    Machine pass(MachineConfigFrom(o_, dir_, ClockKind::kVirtual), &limit);
    if (!pass.trace().Open(tracePath)) _exit(1);
    // What goes wrong is for the watched run to say.
    bool ended = false;
    try {
      pass.RunProgram(o_.program, o_.tail);
      ended = true;
    } catch (...) {
    }
    std::string error;
    if (!pass.trace().Close(error) || !ended) _exit(1);
  });
  window_ = std::make_unique<Window>(font(), o_.scale);
  std::string error;
  if (!window_->Open(error)) {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
    return 1;
  }
  shown_ = window_.get();
  speakers_ = std::make_unique<SdlAudioSink>();
  audio_ = speakers_.get();
  if (!o_.recordAudioPath.empty()) {
    std::fprintf(stderr, "tovek: --record-audio works with --record or --headless; ignored\n");
  }
  return std::nullopt;
}

std::optional<int> HostRun::BuildRecording() {
  recorder_ = MakeRecording(o_, recordPath_, font(), clock_, arguments_);
  std::string error, notice;
  if (!recorder_->Open(error, notice)) {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
    return kExitUsage;
  }
  if (!notice.empty()) std::fprintf(stderr, "tovek: %s\n", notice.c_str());
  recorder_->set_progress(isatty(2));
  shown_ = recorder_.get();
  // A part of a parallel recording leaves its sound out of the join: its
  // music is heard by nobody, and its track is silence.
  if (!o_.segment) audio_ = &recorder_->audio();
  return std::nullopt;
}

std::optional<int> HostRun::BuildAudioFile() {
  std::string error;
  if (!audioFile_.Open(o_.recordAudioPath, AudioCapture::kRate, AudioCapture::kChannels, error)) {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
    return kExitUsage;
  }
  if (recorder_) {
    recorder_->audio().AddOutput(&audioFile_);
  } else {
    capture_ = std::make_unique<AudioCapture>();
    capture_->AddOutput(&audioFile_);
    audio_ = capture_.get();
  }
  return std::nullopt;
}

// What the machine's refreshes and sound reach, in the order they pass.
void HostRun::BuildFrontends() {
  // The window is a player: its keys pause and seek, --start-at is its first
  // seek.
  if (window_) {
    player_ = std::make_unique<SeekController>(window_.get(), audio_, clock_);
    timelinePass_.Deliver(
        [this](SceneTimeline timeline) { player_->SetTimeline(std::move(timeline)); });
    audio_ = player_->audio();
    if (o_.startAt > 0) player_->SeekTo(o_.startAt);
    if (o_.turbo) player_->RefuseSeeks();
    player_->SetLandingObserver([this] { window_->CountAfresh(); });
    window_->SetPlayer(player_.get());
    frontends_.Add(player_.get());
  } else if (o_.startAt > 0) {
    // Played ahead: the recording and the sound begin at the first refresh
    // from --start-at on, the clock going on from there as chosen.
    if (audio_) {
      handOverAudio_ = std::make_unique<HandOverAudioSink>(audio_);
      audio_ = handOverAudio_.get();
    }
    gate_ = std::make_unique<StartAtGate>(o_.startAt, shown_, [this](Nanos frameTime) {
      if (recorder_) recorder_->StartAt(frameTime);
      if (capture_) capture_->StartAt(frameTime);
      if (handOverAudio_) handOverAudio_->HandOver(running_->Now());
      if (clock_ == ClockKind::kReal) running_->clock().ContinueInRealTime();
    });
    frontends_.Add(gate_.get());
  } else if (shown_) {
    frontends_.Add(shown_);
  }
  screenshots_ = std::make_unique<Screenshots>(o_.screenshots, font());
  runOutputs_ =
      std::make_unique<RunOutputs>(recorder_.get(), audioFile_.isOpen() ? &audioFile_ : nullptr,
                                   o_.screenshots.empty() ? nullptr : screenshots_.get());
  if (stopOnSignal_) {
    // A signal or a file that cannot be written ends the run.
    frontends_.Add(stopOnSignal_.get());
    stopOnWriteFailure_.Watch([this] { return runOutputs_->failed(); });
    frontends_.Add(&stopOnWriteFailure_);
  }
  if (!o_.screenshots.empty()) frontends_.Add(screenshots_.get());
  timeLimit_ = std::make_unique<TimeLimit>(
      o_.timeLimit.value_or(clock_ == ClockKind::kVirtual ? kDefaultVirtualTimeLimit : 0));
  // A part of a parallel recording may be asked to end before the limit it
  // was given: it hears of it before the limit is checked.
  if (o_.segment && o_.segment->requests >= 0) {
    segmentControl_ = std::make_unique<SegmentControl>(o_.segment->requests, o_.segment->reports,
                                                       o_.segment->start, timeLimit_.get());
    frontends_.Add(segmentControl_.get());
  }
  if (timeLimit_->limit() > 0) frontends_.Add(timeLimit_.get());
}

std::optional<int> HostRun::BuildOutputs() {
  if (useWindow_) {
    if (auto status = BuildWindow()) return status;
  } else if (!recordPath_.empty()) {
    if (auto status = BuildRecording()) return status;
  }
  if (!useWindow_ && !o_.recordAudioPath.empty()) {
    if (auto status = BuildAudioFile()) return status;
  }
  BuildFrontends();
  return std::nullopt;
}

std::optional<int> HostRun::BuildMachine() {
  first_ = std::make_unique<Machine>(
      MachineConfigFrom(o_, dir_, o_.startAt > 0 ? ClockKind::kVirtual : clock_), &frontends_,
      audio_);
  running_ = first_.get();
  if (std::string error;
      !o_.tracePath.empty() && !runOutputs_->OpenTrace(first_->trace(), o_.tracePath, error)) {
    std::fprintf(stderr, "tovek: %s\n", error.c_str());
    return kExitUsage;
  }
  terminal_.Attach(*first_);
  return std::nullopt;
}

std::optional<int> HostRun::RunInTheWindow() {
  std::atomic<bool> finished{false};
  // At the end the window keeps the last screen, until a key ends it or a seek
  // takes the run back.
  player_->SetEndObserver([&](Machine* ended) {
    if (ended) window_->ShowFinal(ended->vga().Snapshot());
    finished = ended != nullptr;
    window_->Wake();
  });
  std::thread runner([&] {
    // A seek back replays from power-on: the trace then tells of that run.
    auto replay = [&](ClockKind kind) {
      auto m = std::make_unique<Machine>(MachineConfigFrom(o_, dir_, kind), &frontends_, audio_);
      if (!o_.tracePath.empty()) runOutputs_->ReopenTrace(m->trace());
      terminal_.Attach(*m);
      return m;
    };
    player_->Run(
        std::move(first_), replay,
        [&](Machine* m) { window_->SetKeyboard(m ? &m->keyboard() : nullptr); },
        [&](Machine& m) {
          result_ = RunMachine(m, o_.program, o_.tail);
          return result_.programEnded;
        });
    finished = true;
    window_->Wake();
  });
  if (!window_->Run(finished)) {
    player_->Release();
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
    ReportRefreshes(o_, player_->machine(), window_.get(), nullptr, started_);
    runOutputs_->Abandon();
    return kExitClosed;
  }
  player_->Release();
  runner.join();
  return std::nullopt;
}

std::optional<int> HostRun::Run() {
  if (window_) return RunInTheWindow();
  result_ = RunMachine(*first_, o_.program, o_.tail);
  return std::nullopt;
}

// Why a run played ahead showed nothing.
std::string HostRun::StartAtMissed() const {
  char text[200];
  const Nanos now = running_->Now();
  const double end = double(now) / double(kNanosPerSecond);
  if (now < o_.startAt) {
    std::snprintf(text, sizeof text, "--start-at: the run ended at %.3f s, before it", end);
  } else {
    std::snprintf(text, sizeof text,
                  "--start-at: the run ended at %.3f s, after %g s but before the next refresh "
                  "of the screen (one every %.1f ms): nothing to show or record",
                  end, double(o_.startAt) / double(kNanosPerSecond),
                  1000.0 * kRefreshRateDenominator / kRefreshRateNumerator);
  }
  return text;
}

// The end: what the run made is completed or removed, the final screen
// printed, and the status found.
int HostRun::Finish() {
  Machine& machine = player_ ? player_->machine() : *first_;
  running_ = &machine;
  ReportRefreshes(o_, machine, window_.get(), recorder_.get(), started_);
  // The progress line ends before the messages and the screen of the end.
  if (recorder_) recorder_->EndProgress(machine.Now());
  if (result_.poweredOff && result_.status == TimeLimit::kExitStatus) {
    // What was made up to the limit is kept.
    std::fflush(stdout);
    std::fprintf(stderr, "tovek: stopped after %g s of machine time (--time-limit)\n",
                 double(timeLimit_->limit()) / double(kNanosPerSecond));
    result_.poweredOff = false;
  }
  std::vector<std::string> errors;
  if (stopOnWriteFailure_.stopped()) {
    // Cut short where the first file could not be written.
    runOutputs_->Fail(machine.Now(), errors);
    terminal_.Conclude(VideoFrame{}, true, false);
    for (const std::string& e : errors) std::fprintf(stderr, "tovek: %s\n", e.c_str());
    return StopOnWriteFailure::kExitStatus;
  }
  if (result_.poweredOff || StopSignal() != 0) {
    // Closed or interrupted: nothing half-made stays behind.
    runOutputs_->Abandon();
    return result_.poweredOff ? result_.status : 128 + StopSignal();
  }

  int outError = result_.programEnded
                     ? terminal_.Conclude(machine.vga().Snapshot(), o_.noScreen, true)
                     : terminal_.Conclude(VideoFrame{}, true, false);

  int status = result_.status;
  if (result_.programEnded && status < 0) {
    // The shell could not start the program: EXEC's DOS error, negated.
    std::fprintf(stderr, "%s\n", CannotStartMessage(machine, o_.program).c_str());
    // Nothing ran: there is nothing to record, trace or take a picture of.
    runOutputs_->Abandon();
    return kExitNotStarted;
  }
  if (gate_ && !gate_->open()) {
    // Nothing was handed over: there is no recording of nothing.
    errors.push_back(StartAtMissed());
    runOutputs_->Abandon();
  }
  if (result_.programEnded && !machine.dos().execRefusal().empty() && runOutputs_->any()) {
    // A program the run needed could not be started (said above): what was
    // made shows only that, and an earlier file of the same name is kept.
    std::fprintf(stderr, "tovek: no output kept: a program of the run could not be started\n");
    runOutputs_->Abandon();
  }
  if (capture_) capture_->PadTo(machine.Now());
  runOutputs_->Complete(machine.Now(), errors);
  // A recording in parts knows how many once they are joined.
  if (o_.stats && recorder_ && recorder_->parts() > 1 && errors.empty()) {
    std::fprintf(stderr, "tovek: the recording was encoded in %zu parts\n", recorder_->parts());
  }
  if (StopSignal() != 0) return 128 + StopSignal();
  if (outError != 0) {
    errors.push_back(std::string("cannot write to standard output: ") + std::strerror(outError));
  }
  for (const std::string& e : errors) std::fprintf(stderr, "tovek: %s\n", e.c_str());
  if (!errors.empty() && status == 0) status = 1;
  // A part of a recording whose program ended has recorded to the run's end:
  // it ends as a part stopped at its last refresh does.
  if (o_.segment && result_.programEnded && errors.empty()) status = TimeLimit::kExitStatus;
  if (machine.held()) {
    // Its thread is still in the program's code, and may hold host pointers
    // into the machine's memory: the machine must not be taken apart.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}

}  // namespace

int TovekMain(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  OpenClosedStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ParsedOptions parsed = ParseHostOptions(arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tovek: %s\nTry 'tovek --help' for the options.\n", parsed.error.c_str());
    return kExitUsage;
  }
  if (parsed.options.segment) RecordOnlyTheSegment(parsed.options);
  if (parsed.options.help) {
    std::fputs(HostUsage().c_str(), stdout);
    return 0;
  }
  HostRun run(parsed.options, arguments, started);
  if (auto status = run.CheckBeforeTheRun()) return *status;
  if (auto status = run.BuildOutputs()) return *status;
  if (auto status = run.BuildMachine()) return *status;
  if (auto status = run.Run()) return *status;
  return run.Finish();
}

}  // namespace tovek
