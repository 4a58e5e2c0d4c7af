// A 16-bit PCM WAV file written as samples arrive; the header's sizes are
// filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/pcm_output.h"

namespace tovek {

class WavFile final : public PcmOutput {
 public:
  WavFile() = default;
  ~WavFile() override;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  bool Open(const std::string& path, int sampleRate, int channels, std::string& error);
  void Write(const int16_t* interleaved, size_t frames) override;
  void WriteSilence(size_t frames);
  // False when anything failed to reach the disk.
  bool Close(std::string& error);

  bool isOpen() const { return file_ != nullptr; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  uint64_t frames() const { return frames_; }

 private:
  void WriteHeader();

  std::FILE* file_ = nullptr;
  std::string path_;
  int sampleRate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace tovek
