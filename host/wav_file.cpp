/*
 * Streams 16-bit samples to a WAV file whose header is written twice. Open writes it with a data
 * size of zero to reserve its place, Write appends samples and counts frames, and Close goes back
 * to the start and writes it again with the final count. Write errors are collected in failed_ and
 * reported by Close.
 */
#include "host/wav_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace tovek {
namespace {

// Appends the low byte first, whatever the host's byte order: 1234h in 2 bytes becomes 34h, 12h.
void Le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// An error is lost here, so a caller that needs the result calls Close itself; this second Close
// then does nothing.
WavFile::~WavFile() {
  std::string ignored;
  Close(ignored);
}

bool WavFile::Open(const std::string& path, int sampleRate, int channels, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  sampleRate_ = sampleRate;
  channels_ = channels;
  frames_ = 0;
  failed_ = false;
  WriteHeader();
  return true;
}

void WavFile::WriteHeader() {
  // The cap leaves room for the 36 header bytes added below, so the RIFF size cannot wrap past 32
  // bits.
  uint32_t dataBytes = uint32_t(std::min<uint64_t>(frames_ * uint64_t(channels_) * 2, 0xFFFFFFD0u));
  std::vector<uint8_t> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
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
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
}

void WavFile::Write(const int16_t* interleaved, size_t frames) {
  if (!file_) return;
  size_t samples = frames * size_t(channels_);
  std::vector<uint8_t> bytes(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    bytes[i * 2] = uint8_t(uint16_t(interleaved[i]));
    bytes[i * 2 + 1] = uint8_t(uint16_t(interleaved[i]) >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  frames_ += frames;
}

void WavFile::WriteSilence(size_t frames) {
  std::vector<int16_t> zeros(4096 * size_t(channels_));
  while (frames > 0) {
    size_t n = std::min<size_t>(frames, 4096);
    Write(zeros.data(), n);
    frames -= n;
  }
}

bool WavFile::Close(std::string& error) {
  if (!file_) return true;
  if (std::fseek(file_, 0, SEEK_SET) != 0) failed_ = true;
  WriteHeader();
  // Closing flushes buffered data, so a full disk may show up only here.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) error = path_ + ": cannot write the sound";
  return !failed_;
}

}  // namespace tovek
