#include "machine/program_module_probe_ahead.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <vector>

#include "machine/program_module_file.h"
#include "machine/program_module_seal.h"

namespace tovek {

namespace {

// What tells one version of a file from another: its place, size and times,
// and its seal, which changes with any byte before it (the times are only as
// fine as the kernel's clock tick).
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  std::array<char, kProgramSealBytes> seal{};

  bool operator==(const FileVersion& other) const {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed) && seal == other.seal;
  }
};

std::optional<FileVersion> VersionOf(const std::string& hostPath) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<FileVersion> version;
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_size >= off_t(kProgramSealBytes)) {
    FileVersion read{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, {}};
    if (pread(fd, read.seal.data(), read.seal.size(), info.st_size - off_t(kProgramSealBytes)) ==
        ssize_t(read.seal.size()))
      version = read;
  }
  close(fd);
  return version;
}

class ProbesAhead {
 public:
  static ProbesAhead& Get() {
    static ProbesAhead probes;
    return probes;
  }
  // A probe nobody took is ended with the process: a module whose loading
  // never ends would otherwise outlive it.
  ~ProbesAhead() {
    std::lock_guard lock(mutex_);
    if (getpid() != owner_) return;
    for (Waiting& waiting : waiting_) {
      if (waiting.probe.child < 0) continue;
      kill(waiting.probe.child, SIGKILL);
      std::string ignored;
      FinishProgramModuleProbe(waiting.probe, &ignored);
    }
  }
  ProbesAhead(const ProbesAhead&) = delete;
  ProbesAhead& operator=(const ProbesAhead&) = delete;

  void StartIn(const std::string& folder) {
    std::lock_guard lock(mutex_);
    if (getpid() != owner_) return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string path = entry.path().string();
      std::string ignored;
      if (!CheckProgramModuleFile(path, &ignored) || !CheckProgramModuleSeal(path, &ignored))
        continue;
      // Taken before the probe starts: a file changed while it runs is then
      // probed again.
      auto version = VersionOf(path);
      if (!version || Waits(*version)) continue;
      waiting_.push_back({*version, StartProgramModuleProbe(path)});
    }
  }

  std::optional<StartedProbe> Take(const std::string& hostPath) {
    std::lock_guard lock(mutex_);
    if (waiting_.empty() || getpid() != owner_) return std::nullopt;
    auto version = VersionOf(hostPath);
    if (!version) return std::nullopt;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (!(it->version == *version)) continue;
      StartedProbe probe = it->probe;
      waiting_.erase(it);
      return probe;
    }
    return std::nullopt;
  }

 private:
  ProbesAhead() = default;

  bool Waits(const FileVersion& version) const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [&](const Waiting& w) { return w.version == version; });
  }

  struct Waiting {
    FileVersion version;
    StartedProbe probe;
  };

  std::mutex mutex_;
  // A process forked from the host (the quick run for the timeline) shares
  // the probes' pipes: only the one that started them may read an answer.
  const pid_t owner_ = getpid();
  std::vector<Waiting> waiting_;
};

}  // namespace

void ProbeProgramModulesAheadIn(const std::string& folder) {
  ProbesAhead::Get().StartIn(folder);
}

std::optional<StartedProbe> TakeProgramModuleProbeAhead(const std::string& hostPath) {
  return ProbesAhead::Get().Take(hostPath);
}

}  // namespace tovek
