// A 16-bit PCM WAV file written as samples arrive; the header's sizes are
// filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/audio/pcm_output.h"

namespace tovek {

class WavFile final : public PcmOutput {
 public:
  WavFile() = default;
  ~WavFile() override;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Writes to `path`; messages name the file `name` (its final name while it
  // grows under a part name), or `path`.
  bool Open(const std::string& path, int sampleRate, int channels, std::string& error,
            const std::string& name = {});
  void Write(const int16_t* interleaved, size_t frames) override;
  void WriteSilence(size_t frames);
  // False when anything failed to reach the disk, with the reason.
  bool Close(std::string& error);

  bool isOpen() const { return file_ != nullptr; }
  // A write has failed: the file can no longer be complete.
  bool failed() const { return failed_; }
  // "music.wav: cannot write the sound: No space left on device".
  std::string failure() const;
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  uint64_t frames() const { return frames_; }

 private:
  void WriteHeader();

  std::FILE* file_ = nullptr;
  void Fail();

  std::string name_;
  int error_ = 0;  // errno of the first write that failed
  // A pipe cannot be rewound: its header says "as long as it goes".
  bool seekable_ = true;
  int sampleRate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace tovek
