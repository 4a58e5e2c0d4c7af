/*
 * Writes a header, then samples, and at Close writes the header again with the final sizes.
 * frames_ counts what was handed over and gives those sizes. The first failure sets failed_, after
 * which Write does nothing and Close reports the reason. Open has to succeed before samples are
 * written.
 */
#include "host/files/wav_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tovek {
namespace {

// Lowest byte first, whatever the host's own order: 44100 (AC44h) in four bytes becomes 44 AC 00
// 00.
void Le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

WavFile::~WavFile() {
  std::string ignored;
  Close(ignored);
}

bool WavFile::Open(const std::string& path, int sampleRate, int channels, std::string& error,
                   const std::string& name) {
  name_ = name.empty() ? path : name;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = name_ + ": " + std::strerror(errno);
    return false;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  frames_ = 0;
  failed_ = false;
  error_ = 0;
  // On a pipe lseek fails, and Close then leaves the first header as it is.
  seekable_ = lseek(fileno(file_), 0, SEEK_CUR) >= 0;
  WriteHeader();
  return true;
}

void WavFile::WriteHeader() {
  // Caps the size so that adding 36 below still fits in 32 bits: FFFFFFD0h + 24h = FFFFFFF4h.
  constexpr uint64_t kMostBytes = 0xFFFFFFD0u;
  uint32_t dataBytes = uint32_t(
      seekable_ ? std::min<uint64_t>(frames_ * uint64_t(channels_) * 2, kMostBytes) : kMostBytes);
  std::vector<uint8_t> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts all that follows it: 1000 stereo frames are 4000 data bytes, so 4036 is
  // stored.
  Le(h, 36 + dataBytes, 4);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(h, 16, 4);
  Le(h, 1, 2);  // PCM
  Le(h, uint32_t(channels_), 2);
  Le(h, uint32_t(sampleRate_), 4);
  Le(h, uint32_t(sampleRate_ * channels_ * 2), 4);
  Le(h, uint32_t(channels_ * 2), 2);
  Le(h, 16, 2);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  Le(h, dataBytes, 4);
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) Fail();
}

void WavFile::Fail() {
  // Only the first errno is kept; later failures tend to follow from it.
  if (!failed_) error_ = errno;
  failed_ = true;
}

std::string WavFile::failure() const {
  std::string text = name_ + ": cannot write the sound";
  if (error_ != 0) text += std::string(": ") + std::strerror(error_);
  return text;
}

void WavFile::Write(const int16_t* interleaved, size_t frames) {
  // Once a write has failed the file is lost: nothing more is tried.
  if (!file_ || failed_) return;
  size_t samples = frames * size_t(channels_);
  std::vector<uint8_t> bytes(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    // Low byte first, through unsigned so that the shift is well defined: -2 is FFFEh and is
    // stored as FE FF.
    bytes[i * 2] = uint8_t(uint16_t(interleaved[i]));
    bytes[i * 2 + 1] = uint8_t(uint16_t(interleaved[i]) >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
  frames_ += frames;
}

void WavFile::WriteSilence(size_t frames) {
  std::vector<int16_t> zeros(4096 * size_t(channels_));
  while (frames > 0) {
    // Goes out in blocks of at most 4096 frames: 10000 become 4096, 4096 and 1808.
    size_t n = std::min<size_t>(frames, 4096);
    Write(zeros.data(), n);
    frames -= n;
  }
}

bool WavFile::Close(std::string& error) {
  // A second Close, such as the destructor's, finds no file and does nothing.
  if (!file_) return true;
  if (!failed_ && seekable_) {
    if (std::fseek(file_, 0, SEEK_SET) != 0) Fail();
    WriteHeader();
  }
  if (!failed_ && std::fflush(file_) != 0) Fail();
  if (std::fclose(file_) != 0) Fail();
  // Cleared even when fclose failed, since the stream is gone either way.
  file_ = nullptr;
  if (failed_) error = failure();
  return !failed_;
}

}  // namespace tovek
