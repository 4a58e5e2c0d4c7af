// A WAV file that the run writes as one of its outputs: it grows under its
// part name and takes its own name only when it is complete.
#pragma once

#include <string>

#include "host/files/output_file.h"
#include "host/files/wav_file.h"

namespace tovek {

class WavOutput final : public PcmOutput {
 public:
  bool Open(const std::string& path, int sampleRate, int channels, std::string& error);
  void Write(const int16_t* interleaved, size_t frames) override {
    wav_.Write(interleaved, frames);
  }
  bool isOpen() const { return file_.isOpen(); }
  // A write has failed; `failure` says why.
  bool failed() const { return wav_.failed(); }
  std::string failure() const { return wav_.failure(); }
  // Closes the file and gives it its name; false with `error`, and nothing
  // left behind, when it could not be written.
  bool Complete(std::string& error);
  void Abandon();

 private:
  OutputFile file_;
  WavFile wav_;
};

}  // namespace tovek
