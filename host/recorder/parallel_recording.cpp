#include "host/recorder/parallel_recording.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include "host/host_options.h"
#include "host/recorder/child_process.h"
#include "host/recorder/part_split.h"
#include "host/recorder/progress_line.h"
#include "host/recorder/segment_control.h"
#include "host/stop_on_signal.h"

namespace tovek {
namespace {

// The end of the part that starts with the run, until the run has ended and
// the part is told where it ends.
constexpr Nanos kOpenEnd = std::numeric_limits<Nanos>::max();
// How much a refresh costs the encoder, a new picture against a repeat
// (which x264 still searches, block by block): measured on the demo, a
// tenth left the part with the closing picture seconds behind the others.
constexpr uint64_t kNewPictureEffort = 2, kRepeatEffort = 1;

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
  // The first part is recorded while the rest of the run is timed: its end
  // is known when the run's is.
  if (times_.size() == 1 && !StartPart(0, kOpenEnd, std::max(1, cores_ / jobs_), startError_)) {
    runs_.clear();
  }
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

std::vector<size_t> ParallelRecording::Cuts(size_t parts, size_t from) const {
  std::vector<size_t> cuts = {0};
  // The work still to do from `from` on, in equal shares.
  const uint64_t done = from == 0 ? 0 : effort_[from];
  const uint64_t total = effort_.back() - done;
  for (size_t k = 1; k < parts; ++k) {
    // The first frame past the part's share, but never an empty part.
    const uint64_t share = done + total * k / parts;
    size_t at = size_t(std::upper_bound(effort_.begin(), effort_.end(), share) - effort_.begin());
    at = std::clamp(at, std::max(cuts.back(), from) + 1, times_.size() - (parts - k));
    cuts.push_back(at);
  }
  cuts.push_back(times_.size());
  return cuts;
}

bool ParallelRecording::StartPart(size_t from, Nanos end, int threads, std::string& error) {
  const std::string self = SelfPath();
  if (self.empty()) {
    error = "cannot find tovek itself to record the parts";
    return false;
  }
  PartRun& run = runs_.emplace_back();
  run.first = from;
  const size_t k = runs_.size() - 1;
  const std::string part = (work_ / ("part-" + std::to_string(k) + ".mp4")).string();
  std::vector<std::string> argv = {self, "--segment",
                                   std::to_string(times_[from]) + ":" + std::to_string(end) + ":" +
                                       std::to_string(threads) + ":" + part};
  argv.insert(argv.end(), runArguments_.begin(), runArguments_.end());
  if (run.Start(argv, (work_ / ("part-" + std::to_string(k) + ".err")).string())) return true;
  error = "cannot start tovek for a part of the recording: " + std::string(std::strerror(errno));
  return false;
}

void ParallelRecording::StopParts() {
  for (PartRun& r : runs_) r.Kill();
  for (PartRun& r : runs_) {
    if (r.pid() > 0) waitpid(r.pid(), nullptr, 0);
  }
  runs_.clear();
}

bool ParallelRecording::EncodeParts(std::string& error) {
  std::deque<PartRun>& parts = runs_;
  if (parts.empty()) {
    error = startError_;
    return false;
  }
  const uint64_t frames = times_.size();
  const size_t first = size_t(std::clamp<uint64_t>(frames / kMinPartFrames, 1, uint64_t(jobs_)));
  const int threads = std::max(1, cores_ / int(first));
  auto start = [&](size_t from, size_t to) {
    if (!StartPart(from, times_[to], threads, error)) {
      StopParts();
      return false;
    }
    parts.back().last = to;
    return true;
  };
  // The part that began with the run goes on to the end until told otherwise.
  PartRun& opening = parts.front();
  opening.last = times_.size() - 1;
  // The sound is encoded while the parts are.
  ChildProcess soundEncoder;
  if (!soundEncoder.Start({ffmpeg_, "-nostdin", "-hide_banner", "-loglevel", "error", "-i",
                           "file:" + (work_ / "sound.wav").string(), "-c:a", "aac", "-b:a", "192k",
                           "-y", "file:" + (work_ / "sound.m4a").string()},
                          false, error)) {
    StopParts();
    return false;
  }
  const PartWork work{effort_, kMinSplitFrames, kAheadFrames};
  // Machine time a part's run plays ahead in a second, as fast as the quick run went.
  const double machinePerSecond =
      double(times_.back() - start_) / double(kNanosPerSecond) /
      std::max(1e-3, std::chrono::duration<double>(timed_ - started_).count());
  // The part asked to end earlier, until it answers.
  std::optional<size_t> asking;
  auto indexOf = [&](Nanos time) {
    return size_t(std::lower_bound(times_.begin(), times_.end(), time) - times_.begin());
  };
  // Where the other parts begin once the opening part has taken its end:
  // the work left after what it has recorded while the run was timed, in
  // equal shares.
  std::vector<size_t> planned;
  // Split in two at its middle as soon as it starts, when every part is.
  auto splitAtOnce = [&](PartRun& run) {
    if (splitParts_ && run.last - run.first >= 2 * kMinSplitFrames) {
      run.AskToEndAt(times_[(run.first + run.last) / 2]);
    }
  };
  auto startPlanned = [&] {
    splitAtOnce(opening);
    for (size_t k = 1; k + 1 < planned.size(); ++k) {
      if (!start(planned[k], planned[k + 1] - 1)) return false;
      splitAtOnce(parts.back());
    }
    planned.clear();
    return true;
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
        if (!planned.empty()) {
          if (!startPlanned()) return false;
        } else if (cut < rest && !start(cut + 1, rest)) {
          return false;
        }
      } else if (report.kind == SegmentReport::kEndRefused && asking == k) {
        asking.reset();
        if (!planned.empty()) {
          // Past the planned end already: it ends with the run, and the
          // cores still free take over from it as any part's.
          planned.clear();
          asking = k;
          run.AskToEndAt(times_.back());
        }
      }
    }
    return true;
  };
  if (!hear(0)) return false;
  planned = Cuts(first, opening.reached.value_or(0));
  asking = 0;
  opening.AskToEndAt(times_[planned[1] - 1]);
  if (planned.size() <= 2) planned.clear();
  size_t done = 0;
  bool ok = true;
  ShowProgress(": 0 of " + std::to_string(first) + " parts encoded", true);
  // Whichever part fails first ends the others at once, and so does Ctrl+C.
  while (ok && done < parts.size()) {
    if (StopOnSignal::Received() != 0) {
      error = path_ + ": interrupted while its parts were encoded";
      ok = false;
      StopParts();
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
        StopParts();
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
  StopParts();
  std::string ignored;
  sound_.Close(ignored);
  if (!work_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
    work_.clear();
  }
}

}  // namespace tovek
