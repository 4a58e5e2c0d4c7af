/*
 * Converts the blocks of a clocked sink to stereo at kRate and writes them to the outputs without
 * gaps. The count of frames written is the position in time: PadTo fills with silence up to a
 * block's start, and Consume goes on from there.
 */
#include "host/audio_capture.h"

#include <algorithm>

namespace tovek {
namespace {

int64_t OutputFramesAt(Nanos t) {
  return t * AudioCapture::kRate / kNanosPerSecond;
}
Nanos OutputFrameTime(int64_t frame) {
  return frame * kNanosPerSecond / AudioCapture::kRate;
}

}  // namespace

AudioCapture::AudioCapture() {
  clocked_.SetConsumer([this](const AudioBlock& block) { Consume(block); });
}

void AudioCapture::PadTo(Nanos end) {
  int64_t due = OutputFramesAt(end) - written_;
  if (due <= 0) return;
  converted_.assign(size_t(due) * 2, 0);
  Emit(converted_.data(), size_t(due));
}

void AudioCapture::Consume(const AudioBlock& block) {
  if (block.sampleRate <= 0 || block.channels <= 0 || block.frames == 0) return;
  // Whatever came before the block (nothing attached) is silence.
  PadTo(block.start);
  // Nearest-sample conversion: each output frame takes the source frame that
  // plays at its time.
  Nanos end = block.start + Nanos(block.frames) * kNanosPerSecond / block.sampleRate;
  converted_.clear();
  for (int64_t k = written_; OutputFrameTime(k) < end; ++k) {
    int64_t index = (OutputFrameTime(k) - block.start) * block.sampleRate / kNanosPerSecond;
    // PadTo rounds down, so the first frame can lie just before the block: at 44.1 kHz, a start of
    // 1,000,000 ns gives frame 44, at 997,732 ns. The clamp keeps the index inside the block.
    index = std::clamp<int64_t>(index, 0, int64_t(block.frames) - 1);
    const int16_t* frame = block.interleaved + index * block.channels;
    converted_.push_back(frame[0]);
    converted_.push_back(block.channels > 1 ? frame[1] : frame[0]);
  }
  Emit(converted_.data(), converted_.size() / 2);
}

void AudioCapture::Emit(const int16_t* stereo, size_t frames) {
  for (WavFile* file : outputs_) file->Write(stereo, frames);
  written_ += int64_t(frames);
}

}  // namespace tovek
