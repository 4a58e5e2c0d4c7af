// One file that the run writes (a recording, its sound, the music, the trace,
// a screenshot). It grows under a hidden part name of its own beside its final
// name, unique to this process, and takes the final name only when it is
// complete: a run that fails leaves an earlier file of that name as it was,
// and two runs writing the same name never share a part file. A FIFO is
// written as it is, since what is read from one cannot be taken back.
#pragma once

#include <string>

namespace tovek {

class OutputFile {
 public:
  OutputFile() = default;
  // Removes the part file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the part file (empty) for `path`; false with `error` when it cannot.
  bool Create(const std::string& path, std::string& error);
  // Where the bytes are to be written until Commit: the part file, or the FIFO.
  const std::string& writingPath() const { return writing_; }
  const std::string& path() const { return path_; }
  bool isOpen() const { return !writing_.empty(); }

  // Gives the complete file its final name; false with `error` (the part file
  // is then removed).
  bool Commit(std::string& error);
  // Removes the part file.
  void Abandon();

 private:
  std::string path_;
  std::string place_;  // the file `path_` leads to
  std::string writing_;
  bool part_ = false;  // writing_ is a part file of ours
};

// The hidden part name for `path` in the same folder: the process id and
// `serial` make it unique, the extension stays last (the encoder picks the
// format by it). "dl/run.mp4" -> "dl/.run.tovek-part-4711-1.mp4".
std::string PartFileName(const std::string& path, int serial);

// The file that `path` leads to through links, even one that does not exist
// yet (a link to a file still to be written).
std::string FollowLinks(const std::string& path);

}  // namespace tovek
