/*
 * Gathers the outputs that the options ask for and looks for a reason to refuse them before
 * anything is created. CheckOutputs first judges each output by itself through CheckOne, then
 * compares them in pairs through SameFile. Both work on resolved paths, while the messages keep
 * the names as the user typed them. The first problem found is the one returned.
 */
#include "host/files/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/files/output_file.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

// The file a name leads to, links followed, for comparing and placing.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  // FollowLinks goes first because weakly_canonical does not see through a link whose target is
  // missing; it resolves the part of the path that exists and only tidies the rest.
  const fs::path absolute = fs::absolute(FollowLinks(path), ec);
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

// Compares whole path components, not characters: /games/c2/a is not inside /games/c, because c2
// differs from c. The folder itself counts as inside.
bool Inside(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// Empty, or what is wrong with one output on its own.
std::string CheckOne(const PlannedOutput& output, const fs::path& driveC) {
  const std::string& path = output.path;
  const std::string& named = output.named;
  // A path such as "dl/" has an empty last component, and so has an empty path.
  if (fs::path(path).filename().empty()) return named + ": names a folder, not a file";
  struct stat st {};
  // stat follows links, so a link is judged by what it leads to; a file that does not exist yet
  // goes on to the folder checks.
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return named + ": is a folder";
    // A FIFO is written as it is: someone reads from it.
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return named + ": is not a regular file";
    // The rename at the end needs only a writable folder, so without this test a read-only file
    // would be replaced.
    if (access(path.c_str(), W_OK) != 0) return named + ": cannot be written";
    // Written where it is: no part file is made beside it.
    if (S_ISFIFO(st.st_mode)) return {};
  }
  fs::path folder = Resolved(path).parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::path typed = fs::path(path).parent_path();
    return named + ": there is no folder " + (typed.empty() ? "." : typed.string());
  }
  if (Inside(Resolved(path), driveC))
    return named + ": is inside the distribution folder (drive C:)";
  // Needed even when the file itself exists and is writable, since the part file is created in
  // this folder.
  if (access(folder.c_str(), W_OK) != 0) {
    fs::path typed = fs::path(path).parent_path();
    return named + ": the folder " + (typed.empty() ? "." : typed.string()) +
           " cannot be written in";
  }
  return {};
}

// Resolved paths also match names of files not yet made; device and inode can be compared only
// when both files exist.
bool SameFile(const std::string& a, const std::string& b) {
  if (Resolved(a) == Resolved(b)) return true;
  // Two names of one file (a hard link).
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::vector<PlannedOutput> PlannedOutputs(const HostOptions& o,
                                          const std::vector<PlannedOutput>& recording) {
  // The order matters for the messages: CheckOutputs reports the first output in this list that
  // has a problem.
  std::vector<PlannedOutput> outputs;
  if (!o.tracePath.empty()) outputs.push_back({o.tracePath, "--trace " + o.tracePath});
  outputs.insert(outputs.end(), recording.begin(), recording.end());
  if (!o.recordAudioPath.empty())
    outputs.push_back({o.recordAudioPath, "--record-audio " + o.recordAudioPath});
  for (const ScheduledScreenshot& shot : o.screenshots)
    outputs.push_back({shot.path, "--screenshot " + shot.path});
  return outputs;
}

std::string CheckOutputs(const std::vector<PlannedOutput>& outputs, const std::string& driveC) {
  const fs::path drive = Resolved(driveC);
  for (const PlannedOutput& output : outputs) {
    if (std::string problem = CheckOne(output, drive); !problem.empty()) return problem;
  }
  // Each pair is compared once: three outputs give 0-1, 0-2 and 1-2.
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (SameFile(outputs[i].path, outputs[j].path)) {
        return outputs[i].named + " and " + outputs[j].named + " name the same file";
      }
    }
  }
  return {};
}

}  // namespace tovek
