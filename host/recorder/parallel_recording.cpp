#include "host/recorder/parallel_recording.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <thread>

#include "host/host_options.h"
#include "host/recorder/child_process.h"
#include "host/recorder/part_split.h"
#include "host/recorder/progress_line.h"
#include "host/recorder/segment_control.h"
#include "host/stop_on_signal.h"

extern char** environ;

namespace tovek {
namespace {

// A part's run ends at its last refresh through the time limit.
constexpr int kPartEndStatus = 124;
// How much a refresh costs the encoder, a new picture against a repeat
// (which x264 still searches, block by block): measured on the demo, a
// tenth left the part with the closing picture seconds behind the others.
constexpr uint64_t kNewPictureEffort = 2, kRepeatEffort = 1;

// A run of tovek for one part: its output is not wanted, what it says on
// standard error is kept for when it fails. Two pipes reach it: on one it may
// be asked to end earlier, on the other it tells how far it has come.
class PartRun {
 public:
  PartRun() = default;
  PartRun(const PartRun&) = delete;
  PartRun& operator=(const PartRun&) = delete;
  ~PartRun() { ClosePipes(); }

  // The part's refreshes, by index into the run's.
  size_t first = 0, last = 0;
  // The refresh it has recorded last, once it has told.
  std::optional<size_t> reached;
  // When it told of its first recorded refresh.
  std::chrono::steady_clock::time_point recording;

  bool Start(std::vector<std::string> argv, const std::string& errPath) {
    errPath_ = errPath;
    int requests[2], reports[2];
    if (pipe2(requests, O_CLOEXEC) != 0) return false;
    if (pipe2(reports, O_CLOEXEC) != 0) {
      close(requests[0]);
      close(requests[1]);
      return false;
    }
    // The child's ends well above the places they take in the child, so that
    // neither is overwritten there before it is moved.
    auto high = [](int fd) {
      const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
      close(fd);
      return moved;
    };
    requests[0] = high(requests[0]);
    reports[1] = high(reports[1]);
    requests_ = requests[1];
    reports_ = reports[0];
    fcntl(reports_, F_SETFL, O_NONBLOCK);
    // After --segment and its value, which it adds to.
    argv.insert(argv.begin() + 3, {"--segment-control", std::to_string(kChildRequests) + ":" +
                                                            std::to_string(kChildReports)});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, requests[0], kChildRequests);
    posix_spawn_file_actions_adddup2(&actions, reports[1], kChildReports);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A group of its own, with its encoder: Ctrl+C reaches this run alone,
    // which then ends the parts' runs and their encoders together.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int status = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(requests[0]);
    close(reports[1]);
    if (status != 0) {
      pid_ = -1;
      ClosePipes();
      errno = status;
    }
    return status == 0;
  }
  pid_t pid() const { return pid_; }
  void Kill() {
    if (pid_ > 0) kill(-pid_, SIGKILL);
  }
  // Asks the part to end with the refresh at `time`.
  void AskToEndAt(Nanos time) {
    // A part that has ended, or is about to, keeps the end it had.
    if (requests_ < 0) return;
    const int64_t asked = time;
    ssize_t ignored = write(requests_, &asked, sizeof asked);
    (void)ignored;
  }
  // What it has said since the last call.
  std::vector<SegmentReport> Reports() {
    std::vector<SegmentReport> reports;
    SegmentReport report;
    while (reports_ >= 0 && read(reports_, &report, sizeof report) == ssize_t(sizeof report)) {
      reports.push_back(report);
    }
    return reports;
  }
  // How it ended, once reaped: true for the part's end.
  bool Ended(int status) {
    pid_ = -1;
    ClosePipes();
    if (WIFEXITED(status) && WEXITSTATUS(status) == kPartEndStatus) return true;
    why_ = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "exit status " + std::to_string(WEXITSTATUS(status));
    // Its last message says what went wrong.
    std::ifstream err(errPath_);
    for (std::string line; std::getline(err, line);) {
      if (!line.empty()) why_ += ": " + line;
    }
    return false;
  }
  const std::string& why() const { return why_; }

 private:
  // Where the pipes reach the part's run.
  static constexpr int kChildRequests = 3, kChildReports = 4;

  void ClosePipes() {
    for (int* fd : {&requests_, &reports_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  pid_t pid_ = -1;
  int requests_ = -1, reports_ = -1;
  std::string errPath_, why_;
};

struct Split {
  size_t part, cut;
};

// The running part that will end last by its pace so far, and where to cut
// it, if a cut would end the work sooner. A part's run plays ahead
// `machinePerSecond` seconds of machine time in a second.
std::optional<Split> PartToSplit(const std::deque<PartRun>& parts, const PartWork& work,
                                 const std::vector<Nanos>& times, double machinePerSecond) {
  const std::vector<uint64_t>& effort = work.effort;
  const auto now = std::chrono::steady_clock::now();
  std::optional<Split> split;
  double longest = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const PartRun& run = parts[k];
    if (run.pid() <= 0 || !run.reached || *run.reached <= run.first) continue;
    const double seconds = std::chrono::duration<double>(now - run.recording).count();
    // Work a second.
    const double pace = double(effort[*run.reached] - effort[run.first]) / std::max(seconds, 1e-3);
    const double left = double(effort[run.last] - effort[*run.reached]) / pace;
    if (left <= longest) continue;
    const double playAhead =
        double(times[(*run.reached + run.last) / 2]) / double(kNanosPerSecond) / machinePerSecond;
    if (auto cut = SplitPoint(work, *run.reached, run.last, playAhead * pace)) {
      longest = left;
      split = Split{k, *cut};
    }
  }
  return split;
}

std::string SelfPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string Seconds(Nanos t) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(t / kNanosPerSecond),
                static_cast<long long>(t % kNanosPerSecond));
  return text;
}

}  // namespace

ParallelRecording::ParallelRecording(std::string path, const ConsoleFont* font,
                                     std::vector<std::string> runArguments, int jobs, int cores,
                                     std::string ffmpeg)
    : path_(std::move(path)),
      runArguments_(std::move(runArguments)),
      jobs_(std::max(jobs, 1)),
      cores_(std::max(cores, 1)),
      ffmpeg_(std::move(ffmpeg)),
      pipeline_(font) {}

ParallelRecording::~ParallelRecording() {
  Abandon();
}

bool ParallelRecording::Open(std::string& error, std::string&) {
  std::filesystem::path p(path_);
  // The run's own, as its part files are: two runs recording to one name
  // never share a folder, and nothing of another run is removed.
  std::string hidden = p.stem().string();
  hidden.insert(0, 1, '.');
  hidden.append(".tovek-parts-").append(std::to_string(getpid()));
  work_ = p.parent_path() / hidden;
  std::error_code ec;
  if (!std::filesystem::create_directory(work_, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    error = path_ + ": " + ec.message();
    work_.clear();
    return false;
  }
  if (!sound_.Open((work_ / "sound.wav").string(), AudioCapture::kRate, AudioCapture::kChannels,
                   error)) {
    Abandon();
    return false;
  }
  audio_.AddOutput(&sound_);
  started_ = lastProgress_ = std::chrono::steady_clock::now();
  return true;
}

void ParallelRecording::Refresh(const VideoFrame& frame) {
  const bool repeat = !pipeline_.Take(frame) && !times_.empty();
  if (repeat) ++repeated_;
  times_.push_back(frame.time);
  effort_.push_back((effort_.empty() ? 0 : effort_.back()) +
                    (repeat ? kRepeatEffort : kNewPictureEffort));
  char text[64];
  std::snprintf(text, sizeof text, ": timing the run, %7.1f s",
                double(frame.time) / double(kNanosPerSecond));
  ShowProgress(text, false);
}

void ParallelRecording::StartAt(Nanos start) {
  start_ = start;
  audio_.StartAt(start);
}

void ParallelRecording::ShowProgress(const std::string& text, bool force) {
  if (!progress_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - lastProgress_ < std::chrono::milliseconds(500)) return;
  lastProgress_ = now;
  ShowProgressLine("tovek: recording " + path_ + text);
}

void ParallelRecording::EndProgress(Nanos) {
  // The parts are encoded after the run: their progress follows the run's end.
  if (progress_) EndProgressLine();
}

bool ParallelRecording::Finish(Nanos, std::string& error) {
  // The sound lasts exactly as long as the frames, as in a recording in one pass.
  const Nanos videoEnd =
      start_ + Nanos(times_.size() * uint64_t(kRefreshRateDenominator) * uint64_t(kNanosPerSecond) /
                     uint64_t(kRefreshRateNumerator));
  audio_.PadTo(videoEnd);
  timed_ = std::chrono::steady_clock::now();
  bool ok = sound_.Close(error);
  if (ok && times_.empty()) {
    error = path_ + ": the run showed no refresh to record";
    ok = false;
  }
  ok = ok && EncodeParts(error);
  if (progress_) EndProgressLine();
  if (!ok) {
    Abandon();
    return false;
  }
  std::error_code ec;
  std::filesystem::remove_all(work_, ec);
  work_.clear();
  return true;
}

std::vector<size_t> ParallelRecording::Cuts(size_t parts) const {
  std::vector<size_t> cuts = {0};
  const uint64_t total = effort_.back();
  for (size_t k = 1; k < parts; ++k) {
    // The first frame past the part's share, but never an empty part.
    const uint64_t share = total * k / parts;
    size_t at = size_t(std::upper_bound(effort_.begin(), effort_.end(), share) - effort_.begin());
    at = std::clamp(at, cuts.back() + 1, times_.size() - (parts - k));
    cuts.push_back(at);
  }
  cuts.push_back(times_.size());
  return cuts;
}

bool ParallelRecording::EncodeParts(std::string& error) {
  const uint64_t frames = times_.size();
  const size_t first = size_t(std::clamp<uint64_t>(frames / kMinPartFrames, 1, uint64_t(jobs_)));
  const std::vector<size_t> cuts = Cuts(first);
  const int threads = std::max(1, cores_ / int(first));
  const std::string self = SelfPath();
  if (self.empty()) {
    error = "cannot find tovek itself to record the parts";
    return false;
  }
  // Parts are added as the running ones are split; none moves.
  std::deque<PartRun> parts;
  auto stopAll = [&] {
    for (PartRun& r : parts) r.Kill();
    for (PartRun& r : parts) {
      if (r.pid() > 0) waitpid(r.pid(), nullptr, 0);
    }
  };
  auto start = [&](size_t from, size_t to) {
    PartRun& run = parts.emplace_back();
    run.first = from;
    run.last = to;
    const size_t k = parts.size() - 1;
    const std::string part = (work_ / ("part-" + std::to_string(k) + ".mp4")).string();
    std::vector<std::string> argv = {self, "--segment",
                                     std::to_string(times_[from]) + ":" +
                                         std::to_string(times_[to]) + ":" +
                                         std::to_string(threads) + ":" + part};
    argv.insert(argv.end(), runArguments_.begin(), runArguments_.end());
    if (run.Start(argv, (work_ / ("part-" + std::to_string(k) + ".err")).string())) return true;
    error = "cannot start tovek for a part of the recording: " + std::string(std::strerror(errno));
    stopAll();
    return false;
  };
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    if (!start(cuts[k], cuts[k + 1] - 1)) return false;
  }
  // The sound is encoded while the parts are.
  ChildProcess soundEncoder;
  if (!soundEncoder.Start({ffmpeg_, "-nostdin", "-hide_banner", "-loglevel", "error", "-i",
                           "file:" + (work_ / "sound.wav").string(), "-c:a", "aac", "-b:a", "192k",
                           "-y", "file:" + (work_ / "sound.m4a").string()},
                          false, error)) {
    stopAll();
    return false;
  }
  const PartWork work{effort_, kMinSplitFrames, kAheadFrames};
  // Machine time a part's run plays ahead in a second, as fast as the quick run went.
  const double machinePerSecond =
      double(times_.back() - start_) / double(kNanosPerSecond) /
      std::max(1e-3, std::chrono::duration<double>(timed_ - started_).count());
  // The part asked to end earlier, until it answers.
  std::optional<size_t> asking;
  if (splitParts_) {
    // Every part split in two at its middle before it has recorded anything.
    for (size_t k = 0, n = parts.size(); k < n; ++k) {
      if (parts[k].last - parts[k].first >= 2 * kMinSplitFrames) {
        parts[k].AskToEndAt(times_[(parts[k].first + parts[k].last) / 2]);
      }
    }
  }
  auto indexOf = [&](Nanos time) {
    return size_t(std::lower_bound(times_.begin(), times_.end(), time) - times_.begin());
  };
  // What part k has said: how far it has come, and its answer to a request.
  auto hear = [&](size_t k) {
    for (const SegmentReport& report : parts[k].Reports()) {
      PartRun& run = parts[k];
      if (report.kind == SegmentReport::kRecorded) {
        if (!run.reached) run.recording = std::chrono::steady_clock::now();
        run.reached = indexOf(report.time);
      } else if (report.kind == SegmentReport::kEndAccepted) {
        const size_t cut = indexOf(report.time), rest = run.last;
        run.last = cut;
        if (asking == k) asking.reset();
        if (!start(cut + 1, rest)) return false;
      } else if (report.kind == SegmentReport::kEndRefused && asking == k) {
        asking.reset();
      }
    }
    return true;
  };
  size_t done = 0;
  bool ok = true;
  ShowProgress(": 0 of " + std::to_string(parts.size()) + " parts encoded", true);
  // Whichever part fails first ends the others at once, and so does Ctrl+C.
  while (ok && done < parts.size()) {
    if (StopOnSignal::Received() != 0) {
      error = path_ + ": interrupted while its parts were encoded";
      ok = false;
      stopAll();
      break;
    }
    for (size_t k = 0; ok && k < parts.size(); ++k) {
      PartRun& run = parts[k];
      ok = hear(k);
      int status = 0;
      if (!ok || run.pid() <= 0 || waitpid(run.pid(), &status, WNOHANG) != run.pid()) continue;
      ++done;
      // What it said last, then an answer it had no time to give: it kept its end.
      ok = hear(k);
      if (asking == k) asking.reset();
      if (!ok) break;
      if (!run.Ended(status)) {
        error = "part " + std::to_string(k + 1) + " of the recording failed (" + run.why() + ")";
        ok = false;
        stopAll();
        break;
      }
      ShowProgress(
          ": " + std::to_string(done) + " of " + std::to_string(parts.size()) + " parts encoded",
          true);
    }
    // A core come free takes over the second half of what is left of the
    // part that will end last.
    if (ok && !asking && !splitParts_ && parts.size() - done < size_t(jobs_)) {
      if (auto split = PartToSplit(parts, work, times_, machinePerSecond)) {
        asking = split->part;
        parts[split->part].AskToEndAt(times_[split->cut]);
      }
    }
    if (ok && done < parts.size()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ok) soundEncoder.Kill();
  if (!soundEncoder.Finish() && ok) {
    error = "ffmpeg ended with " + soundEncoder.ending() + " before the sound was encoded";
    ok = false;
  }
  if (!ok) return false;
  std::vector<std::pair<size_t, size_t>> spans;
  for (const PartRun& run : parts) spans.emplace_back(run.first, spans.size());
  std::sort(spans.begin(), spans.end());
  std::vector<size_t> order, joinCuts;
  for (const auto& [from, k] : spans) {
    order.push_back(k);
    joinCuts.push_back(from);
  }
  joinCuts.push_back(times_.size());
  parts_ = parts.size();
  return Join(order, joinCuts, error);
}

bool ParallelRecording::Join(const std::vector<size_t>& order, const std::vector<size_t>& cuts,
                             std::string& error) {
  const std::filesystem::path list = work_ / "parts.txt";
  {
    std::ofstream out(list);
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const uint64_t count = cuts[k + 1] - cuts[k];
      // Each part lasts its frames exactly: its sound track, which the join
      // leaves out, may run on a little.
      const Nanos duration = Nanos(count * uint64_t(kRefreshRateDenominator) *
                                   uint64_t(kNanosPerSecond) / uint64_t(kRefreshRateNumerator));
      out << "file 'part-" << order[k] << ".mp4'\ninpoint 0\nduration " << Seconds(duration)
          << "\n";
    }
    if (!out) {
      error = list.string() + ": cannot be written";
      return false;
    }
  }
  const std::string joined =
      (work_ / ("joined" + std::filesystem::path(path_).extension().string())).string();
  std::vector<std::string> argv = {ffmpeg_, "-nostdin", "-hide_banner", "-loglevel", "error", "-f",
                                   "concat", "-safe", "0", "-i", "file:" + list.string(), "-i",
                                   "file:" + (work_ / "sound.m4a").string(), "-map", "0:v", "-map",
                                   "1:a", "-c", "copy",
                                   // The times as the parts and the sound have them: the
                                   // sound's first frame before 0 moves nothing.
                                   "-copyts"};
  if (HasExtension(path_, ".mp4") || HasExtension(path_, ".mov")) {
    // The refresh's own time base, as a recording in one pass has it.
    argv.insert(argv.end(), {"-video_track_timescale", std::to_string(kRefreshRateNumerator),
                             "-movflags", "+faststart"});
  }
  argv.insert(argv.end(), {"-y", "file:" + joined});
  if (!RunToCompletion(argv, error)) return false;
  if (std::rename(joined.c_str(), path_.c_str()) != 0) {
    error = path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void ParallelRecording::Abandon() {
  std::string ignored;
  sound_.Close(ignored);
  if (!work_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
    work_.clear();
  }
}

}  // namespace tovek
