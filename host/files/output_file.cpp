/*
 * Output grows in a part file beside its final name and is renamed into place when complete.
 * Create settles the name and makes the empty file, the caller then opens writingPath() itself,
 * and Commit or Abandon ends it. A part name is held in the leftovers slots from before the file
 * exists until after it is gone or renamed.
 */
#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/files/leftovers.h"

namespace tovek {
namespace {

std::atomic<int> serials{0};

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::filesystem::path place = path;
  std::error_code ec;
  // The cap of 40 ends a loop of links; a name that does not exist is no link, so the walk also
  // stops at a file still to be written.
  for (int links = 0; links < 40 && std::filesystem::is_symlink(place, ec); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(place, ec);
    if (ec) break;
    // A relative target counts from the link's own folder: dl/a.mp4 leading to ../out/b.mp4 gives
    // dl/../out/b.mp4.
    place = target.is_absolute() ? target : place.parent_path() / target;
  }
  return place.string();
}

std::string PartFileName(const std::string& path, int serial) {
  const std::filesystem::path p(path);
  // Built by appending: GCC 12 warns falsely (-Wrestrict) of "." + a string.
  std::string name = ".";
  name.append(p.stem().string()).append(".tovek-part-").append(std::to_string(getpid()));
  name.append("-").append(std::to_string(serial)).append(p.extension().string());
  return (p.parent_path() / name).string();
}

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::Create(const std::string& path, std::string& error) {
  Abandon();
  path_ = path;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    // part_ stays false here, so Commit and Abandon merely clear the name and the FIFO is never
    // unlinked.
    writing_ = path;
    return true;
  }
  // A link is written through, as an open would: the file it leads to is
  // replaced, not the link.
  place_ = FollowLinks(path);
  for (;;) {
    std::string part = PartFileName(place_, ++serials);
    // Remembered before it exists, so that no moment leaves it unremovable.
    if (!RememberPartFile(part)) {
      error = path + ": too many files open for writing";
      return false;
    }
    // O_EXCL refuses a name already in use, and the loop then tries the next serial.
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      writing_ = part;
      part_ = true;
      return true;
    }
    // Kept at once, since the calls in ForgetPartFile may change errno.
    const int failure = errno;
    ForgetPartFile(part);
    if (failure != EEXIST) {
      error = path + ": " + std::strerror(failure);
      return false;
    }
  }
}

bool OutputFile::Commit(std::string& error) {
  if (!part_) {
    writing_.clear();
    return true;
  }
  if (std::rename(writing_.c_str(), place_.c_str()) != 0) {
    error = path_ + ": " + std::strerror(errno);
    Abandon();
    return false;
  }
  // Forgotten only after the rename, so a signal in between still finds the part file remembered.
  ForgetPartFile(writing_);
  writing_.clear();
  part_ = false;
  return true;
}

void OutputFile::Abandon() {
  if (part_) {
    unlink(writing_.c_str());
    ForgetPartFile(writing_);
  }
  writing_.clear();
  part_ = false;
}

}  // namespace tovek
