#include "host/audio/audio_capture.h"

namespace tovek {
namespace {

int64_t OutputFramesAt(Nanos t) {
  return t * AudioCapture::kRate / kNanosPerSecond;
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

void AudioCapture::StartAt(Nanos start) {
  written_ = OutputFramesAt(start);
}

void AudioCapture::Consume(const AudioBlock& block) {
  if (block.sampleRate <= 0 || block.channels <= 0 || block.frames == 0) return;
  // Whatever came before the block (nothing attached) is silence.
  PadTo(block.start);
  // Nearest-sample conversion: each output frame takes the source frame that
  // plays at its time, in exact integers so that equal rates copy one to one.
  // Times are scaled by kRate; `residual` is the first frame's distance from
  // the block's start (it fits 64 bits for runs of days).
  converted_.clear();
  const int64_t residual = written_ * kNanosPerSecond - block.start * kRate;
  const int64_t scale = int64_t(kRate) * kNanosPerSecond;
  for (int64_t d = 0;; ++d) {
    int64_t offset = d * kNanosPerSecond + residual;
    int64_t index = offset <= 0 ? 0 : offset * block.sampleRate / scale;
    if (index >= int64_t(block.frames)) break;
    const int16_t* frame = block.interleaved + index * block.channels;
    converted_.push_back(frame[0]);
    converted_.push_back(block.channels > 1 ? frame[1] : frame[0]);
  }
  Emit(converted_.data(), converted_.size() / 2);
}

void AudioCapture::Emit(const int16_t* stereo, size_t frames) {
  for (PcmOutput* output : outputs_) output->Write(stereo, frames);
  written_ += int64_t(frames);
}

}  // namespace tovek
