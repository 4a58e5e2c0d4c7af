// Whole runs of the demo as a user starts them, each figure printed next to
// its goal (and, where one exists, the limit beside it):
//   headless on the virtual clock, no output: times real time (goal >= 200)
//     and the host's peak resident memory;
//   start-up: process start to the first mode 13h refresh (goal < 20 ms);
//   --record at 960 x 720 against ffmpeg encoding the same frames from a file
//     with the same settings, in the same run (goal <= 1.3x the encoder
//     alone);
//   --record in parts at once against one pass, in the same run (goal >= 10x
//     real time at 960 x 720, >= 5x at 1440 x 1080), and two recordings in
//     one pass at once against one alone, the limit for two parts;
//   the window under Xvfb on the real clock, 30 s on a held picture and 30 s
//     in a scene: host processor per second of run (goals < 1 % and < 15 % of
//     a core) and refreshes dropped (goal 0);
//   peak DOS memory of each timeline entry.
// They take minutes: run them with --benchmark_filter when needed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_options.h"
#include "machine/dos.h"
#include "machine/frontend.h"
#include "machine/machine.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace tovek {
namespace {

const std::string kTovek = std::string(TOVEK_BINARY_DIR) + "/tovek";

struct Run {
  int status = -1;
  double wall = 0, cpu = 0;  // seconds
  double peakRssMiB = 0;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The processor time a running process has taken so far, all its threads.
double ProcessorSecondsSoFar(pid_t pid) {
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
  for (int i = 0; i < 11; ++i) fields >> field;
  fields >> user >> system;
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Runs a program to its end; its processor time counts its children (ffmpeg).
// `whileRunning`, if any, is called with its pid once it has started.
Run Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
          const std::function<void(pid_t)>& whileRunning = {}) {
  // Runs may be spawned from several threads at once.
  static std::atomic<int> spawned{0};
  const std::string errPath = "/tmp/tovek-bench-err-" + std::to_string(getpid()) + "-" +
                              std::to_string(spawned.fetch_add(1));
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.push_back(*e);
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> argv, envp;
  for (auto& a : const_cast<std::vector<std::string>&>(args)) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  Run run;
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  if (whileRunning) whileRunning(pid);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);  // includes grandchildren reaped by it
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakRssMiB = double(usage.ru_maxrss) / 1024.0;
  run.err = Slurp(errPath);
  std::remove(errPath.c_str());
  return run;
}

// The machine time of the run's end, from its trace.
double EndTime(const std::string& trace) {
  std::string text = Slurp(trace);
  size_t at = text.rfind("{\"t\":");
  return at == std::string::npos ? 0 : std::stod(text.substr(at + 5));
}

std::string Temp(const std::string& name) {
  return "/tmp/tovek-bench-" + std::to_string(getpid()) + "-" + name;
}

// Headless with no output: --stats says how much machine time the run took.
// The host's speed moves from minute to minute, so the figure is the median of
// the runs.
void BM_HeadlessWholeDemo(benchmark::State& state) {
  std::vector<double> walls;
  Run run;
  double machine = 0;
  for (auto _ : state) {
    run = Spawn({kTovek, "--headless", "--no-screen", "--stats"});
    if (run.status != 0) state.SkipWithError(run.err.c_str());
    const size_t in = run.err.find(" refreshes in ");
    if (in != std::string::npos) machine = std::stod(run.err.substr(in + 14));
    walls.push_back(run.wall);
  }
  std::sort(walls.begin(), walls.end());
  const double median = walls[walls.size() / 2];
  state.counters["machine_s"] = machine;
  state.counters["median_s"] = median;
  state.counters["times_real_time"] = machine / median;
  state.counters["goal_times_real_time_min"] = 200;
  state.counters["host_peak_rss_MiB"] = run.peakRssMiB;
}
BENCHMARK(BM_HeadlessWholeDemo)->Unit(benchmark::kSecond)->Iterations(7)->UseRealTime();

void BM_StartUpToFirstMode13hRefresh(benchmark::State& state) {
  // The mode is set at 0.07 ms of machine time and its first refresh begins at
  // 14.27 ms: a limit just past it ends the run there, so the wall time is
  // process start to that refresh plus the exit.
  std::vector<double> walls;
  for (auto _ : state) {
    Run run = Spawn({kTovek, "--headless", "--no-screen", "--time-limit", "0.0143"});
    if (run.status != 124) state.SkipWithError(run.err.c_str());
    walls.push_back(run.wall);
  }
  std::sort(walls.begin(), walls.end());
  state.counters["median_ms"] = walls[walls.size() / 2] * 1000;
  state.counters["min_ms"] = walls.front() * 1000;
  state.counters["goal_ms_max"] = 20;
}
BENCHMARK(BM_StartUpToFirstMode13hRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseRealTime();

void BM_RecordAgainstTheEncoderAlone(benchmark::State& state) {
  const std::string mp4 = Temp("record.mp4"), y4m = Temp("frames.y4m"), wav = Temp("frames.wav"),
                    alone = Temp("alone.mp4"), trace = Temp("record.jsonl");
  // The encoder-alone run reads the demo's frames from an uncompressed file of
  // about 10 GB.
  constexpr uintmax_t kFramesFileBytes = 12ull << 30;
  std::error_code ec;
  if (std::filesystem::space(std::filesystem::path(y4m).parent_path(), ec).available <
      kFramesFileBytes) {
    state.SkipWithError("needs 12 GB free beside the temporary files");
    return;
  }
  Run record, encoder;
  double machine = 0;
  for (auto _ : state) {
    record = Spawn({kTovek, "--record", mp4, "--no-screen", "--jobs", "1", "--trace", trace});
    machine = EndTime(trace);
    // The same frames and sound into files, then the same settings on them.
    Run frames = Spawn({kTovek, "--record", y4m, "--no-screen"});
    encoder = Spawn({"/usr/bin/ffmpeg",
                     "-nostdin",
                     "-hide_banner",
                     "-loglevel",
                     "error",
                     "-i",
                     y4m,
                     "-i",
                     wav,
                     "-map",
                     "0:v",
                     "-map",
                     "1:a",
                     "-c:v",
                     "libx264",
                     "-preset",
                     "veryfast",
                     "-crf",
                     "18",
                     "-colorspace",
                     "smpte170m",
                     "-color_range",
                     "tv",
                     "-c:a",
                     "aac",
                     "-b:a",
                     "192k",
                     "-movflags",
                     "+faststart",
                     "-y",
                     alone});
    if (record.status != 0 || frames.status != 0 || encoder.status != 0)
      state.SkipWithError((record.err + frames.err + encoder.err).c_str());
  }
  for (const std::string& f : {mp4, y4m, wav, alone, trace}) std::remove(f.c_str());
  state.counters["record_wall_s"] = record.wall;
  state.counters["encoder_alone_wall_s"] = encoder.wall;
  state.counters["times_the_encoder"] = record.wall / encoder.wall;
  state.counters["goal_times_the_encoder_max"] = 1.3;
  state.counters["times_real_time"] = machine / record.wall;
  state.counters["limit_times_real_time"] = machine / encoder.wall;
  state.counters["record_cpu_s"] = record.cpu;
  state.counters["host_peak_rss_MiB"] = record.peakRssMiB;
}
BENCHMARK(BM_RecordAgainstTheEncoderAlone)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A recording in parts at once against one in one pass, in the same run, at
// the default quality: times real time (goal >= 10 at 960 x 720, >= 5 at
// 1440 x 1080) and the speed-up over one pass (goal >= 0.8 x the parts, for
// as many parts as the cores over those one encoder keeps busy). Arguments:
// the parts (0: tovek's default, as many as the cores) and the picture's
// height.
void BM_RecordInParts(benchmark::State& state) {
  const std::string one = Temp("one.mp4"), parts = Temp("parts.mp4"), trace = Temp("parts.jsonl");
  const std::string size =
      std::to_string(state.range(1) * 4 / 3) + "x" + std::to_string(state.range(1));
  Run single, parallel;
  double machine = 0;
  for (auto _ : state) {
    single = Spawn({kTovek, "--record", one, "--no-screen", "--jobs", "1", "--record-size", size});
    std::vector<std::string> args = {kTovek,          "--record", parts,     "--no-screen",
                                     "--record-size", size,       "--trace", trace};
    if (state.range(0) > 0) args.insert(args.end(), {"--jobs", std::to_string(state.range(0))});
    parallel = Spawn(args);
    machine = EndTime(trace);
    if (single.status != 0 || parallel.status != 0)
      state.SkipWithError((single.err + parallel.err).c_str());
  }
  for (const std::string& f : {one, parts, trace}) std::remove(f.c_str());
  state.counters["one_pass_wall_s"] = single.wall;
  state.counters["parts_wall_s"] = parallel.wall;
  state.counters["one_pass_times_real_time"] = machine / single.wall;
  state.counters["times_real_time"] = machine / parallel.wall;
  state.counters["goal_times_real_time_min"] = state.range(1) > 720 ? 5 : 10;
  state.counters["speed_up"] = single.wall / parallel.wall;
  if (state.range(0) > 0) state.counters["goal_speed_up_min"] = 0.8 * double(state.range(0));
  state.counters["parts_cpu_s"] = parallel.cpu;
  state.counters["one_pass_cpu_s"] = single.cpu;
}
BENCHMARK(BM_RecordInParts)
    ->Args({0, 720})
    ->Args({2, 720})
    ->Args({3, 720})
    ->Args({0, 1080})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The machine's limit for two parts: two whole recordings in one pass at
// once, each with its own encoder, against one alone in the same run. Two
// parts cannot encode faster than two encoders side by side.
void BM_TwoRecordingsAtOnce(benchmark::State& state) {
  const std::string alone = Temp("alone.mp4"), first = Temp("first.mp4"),
                    second = Temp("second.mp4");
  auto record = [](const std::string& path) {
    return Spawn(
        {kTovek, "--record", path, "--no-screen", "--jobs", "1", "--record-size", "960x720"});
  };
  Run single, a, b;
  for (auto _ : state) {
    single = record(alone);
    std::thread other([&] { b = record(second); });
    a = record(first);
    other.join();
    if (single.status != 0 || a.status != 0 || b.status != 0)
      state.SkipWithError((single.err + a.err + b.err).c_str());
  }
  for (const std::string& f : {alone, first, second}) std::remove(f.c_str());
  state.counters["one_pass_wall_s"] = single.wall;
  state.counters["two_at_once_wall_s"] = std::max(a.wall, b.wall);
  state.counters["two_at_once_speed_up"] = 2 * single.wall / std::max(a.wall, b.wall);
}
BENCHMARK(BM_TwoRecordingsAtOnce)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// With `held`, the processor time is also taken over the 20 s from 5 s after
// the start, so that what the run costs while it holds its picture shows apart
// from the window's start-up and its end.
void WindowRun(benchmark::State& state, const std::vector<std::string>& args, double seconds,
               bool held = false) {
  constexpr double kSettle = 5, kSpan = 20;
  tovek::test::Xvfb server;
  if (!server.running()) {
    state.SkipWithError(tovek::test::Xvfb::Installed() ? "Xvfb did not start"
                                                       : "Xvfb is not installed");
    return;
  }
  Run run;
  double span = 0;
  unsigned long long shown = 0, repeated = 0, dropped = 0;
  for (auto _ : state) {
    std::vector<std::string> argv = {kTovek, "--stats", "--no-screen"};
    argv.insert(argv.end(), args.begin(), args.end());
    run = Spawn(argv, {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy"}, [&](pid_t pid) {
      if (!held) return;
      std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
      const double from = ProcessorSecondsSoFar(pid);
      std::this_thread::sleep_for(std::chrono::duration<double>(kSpan));
      span = ProcessorSecondsSoFar(pid) - from;
    });
    const size_t at = run.err.find("tovek: refreshes:");
    if (at == std::string::npos ||
        std::sscanf(run.err.c_str() + at,
                    "tovek: refreshes: %llu shown, %llu repeated, %llu dropped", &shown, &repeated,
                    &dropped) != 3)
      state.SkipWithError(run.err.c_str());
  }
  state.counters["cpu_percent_of_a_core"] = 100 * run.cpu / seconds;
  if (held) state.counters["cpu_percent_while_held"] = 100 * span / kSpan;
  state.counters["shown"] = double(shown);
  state.counters["repeated"] = double(repeated);
  state.counters["dropped"] = double(dropped);
  state.counters["goal_dropped"] = 0;
}

void BM_WindowOnAHeldPicture(benchmark::State& state) {
  // The test pattern, drawn once and held for 2100 retraces (30 s) while the
  // program waits for each.
  WindowRun(state, {"--dir", TOVEK_TEST_DIST_DIR, "--program", "PATTERN.EXE", "--", "frames=2100"},
            30, true);
  state.counters["goal_cpu_percent_max"] = 1;
}
BENCHMARK(BM_WindowOnAHeldPicture)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_WindowInAScene(benchmark::State& state) {
  // 30 s of the landscape flight, which changes the picture on every refresh.
  WindowRun(state, {"--start-at", "14", "--time-limit", "44"}, 30);
  state.counters["goal_cpu_percent_max"] = 15;
}
BENCHMARK(BM_WindowInAScene)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Conventional memory in use at each refresh (all but the largest free
// block), the peak kept per timeline entry of docs/timeline.md.
class MemoryWatch final : public Frontend {
 public:
  MemoryWatch(Machine& machine, std::vector<std::pair<std::string, double>> entries)
      : machine_(&machine), entries_(std::move(entries)), peaks_(entries_.size(), 0) {}
  void Refresh(const VideoFrame& frame) override {
    const double t = double(frame.time) / double(kNanosPerSecond);
    DosMemory& memory = machine_->dos().conventionalMemory();
    const double used =
        double(memory.topSegment() - DosMemory::kFirstBlock - memory.LargestFree()) * 16 / 1024;
    for (size_t i = entries_.size(); i-- > 0;) {
      if (t >= entries_[i].second) {
        peaks_[i] = std::max(peaks_[i], used);
        break;
      }
    }
  }
  Machine* machine_;
  std::vector<std::pair<std::string, double>> entries_;  // name, start time
  std::vector<double> peaks_;
};

std::vector<std::pair<std::string, double>> TimelineEntries() {
  std::vector<std::pair<std::string, double>> entries;
  std::istringstream table(Slurp(std::string(TOVEK_SOURCE_DIR) + "/docs/timeline.md"));
  std::regex row(R"(^\| (\d+|—) \| ([^|]+) \| ([0-9.]+) \| ([0-9.]+) \|)");
  std::smatch m;
  for (std::string line; std::getline(table, line);) {
    if (std::regex_search(line, m, row)) {
      std::string name = m[1].str() == "—" ? m[2].str() : "entry " + m[1].str();
      entries.push_back({name.substr(0, name.find_last_not_of(' ') + 1), std::stod(m[3])});
    }
  }
  return entries;
}

void BM_PeakDosMemoryPerEntry(benchmark::State& state) {
  for (auto _ : state) {
    MachineConfig config;
    config.driveC = TOVEK_DIST_DIR;
    config.clock = ClockKind::kVirtual;
    config.environment.push_back(*SoundEnvironment(SoundCardKind::kGus, nullptr));
    // The watch needs the machine, and the machine its frontend.
    struct Forward final : Frontend {
      MemoryWatch* watch = nullptr;
      void Refresh(const VideoFrame& f) override {
        if (watch) watch->Refresh(f);
      }
    } forward;
    Machine machine(config, &forward);
    MemoryWatch watch(machine, TimelineEntries());
    forward.watch = &watch;
    if (machine.RunProgram("TOVEK.EXE", "") != 0) state.SkipWithError("the demo failed");
    for (size_t i = 0; i < watch.entries_.size(); ++i)
      state.counters[watch.entries_[i].first + " KiB"] = watch.peaks_[i];
  }
}
BENCHMARK(BM_PeakDosMemoryPerEntry)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tovek
