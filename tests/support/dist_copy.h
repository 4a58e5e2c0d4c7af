// The distribution folder, copied to a scratch folder of its own to damage or
// to run from; the copy goes with the object, however the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/host/run_tovek.h"

namespace tovek::test {

class DistCopy {
 public:
  // Every file of the distribution, or only those named in `only`.
  explicit DistCopy(const std::set<std::string>& only = {}) {
    char pattern[] = "/tmp/tovek-dist-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::create_directory(outside_ = dir_.string() + "-out");
    for (const auto& entry : std::filesystem::directory_iterator(TOVEK_DIST_DIR)) {
      if (only.empty() || only.count(entry.path().filename().string()))
        std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
  }
  ~DistCopy() {
    std::filesystem::remove_all(dir_);
    std::filesystem::remove_all(outside_);
  }
  DistCopy(const DistCopy&) = delete;
  DistCopy& operator=(const DistCopy&) = delete;

  std::string dir() const { return dir_.string(); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  // A run's outputs go beside drive C:, never into it.
  std::filesystem::path outside(const std::string& name) const { return outside_ / name; }
  std::string Read(const std::string& name) const { return Slurp(path(name).string()); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  void Remove(const std::string& name) const { std::filesystem::remove(path(name)); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path outside_;
};

}  // namespace tovek::test
