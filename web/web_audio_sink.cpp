#include "web/web_audio_sink.h"

#include <emscripten.h>

#include <algorithm>

namespace tovek {
namespace {

// Frames a render step takes: the worklet plays 128 at a time.
constexpr size_t kStepFrames = 256;

Nanos HostNow() {
  return Nanos(emscripten_get_now() * 1e6);
}

EM_JS(int, tovek_audio_rate, (), { return Module.tovekAudio ? Module.tovekAudio.rate : 0; });
EM_JS(int, tovek_audio_lead, (), { return Module.tovekAudio ? Module.tovekAudio.leadFrames : 0; });
EM_JS(int, tovek_audio_latency, (),
      { return Module.tovekAudio ? Atomics.load(Module.tovekAudio.control, 2) : 0; });
// Frames the worklet has played, and frames written into the ring.
EM_JS(double, tovek_audio_played, (), { return Atomics.load(Module.tovekAudio.control, 1); });
EM_JS(double, tovek_audio_written, (), { return Atomics.load(Module.tovekAudio.control, 0); });
// Whether sound is meant to flow now: the worklet counts what it lacks only then.
EM_JS(void, tovek_audio_playing, (int playing),
      { Atomics.store(Module.tovekAudio.control, 4, playing); });
EM_JS(void, tovek_audio_write, (const int16_t* samples, int frames, int channels, int repeat), {
  const audio = Module.tovekAudio;
  const ring = audio.ring;
  const size = ring.length / 2;
  let written = Atomics.load(audio.control, 0);
  const pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
  for (let i = 0; i < frames; ++i) {
    const left = pcm[i * channels] / 32768;
    const right = pcm[i * channels + channels - 1] / 32768;
    for (let r = 0; r < repeat; ++r) {
      const at = (written % size) * 2;
      ring[at] = left;
      ring[at + 1] = right;
      ++written;
    }
  }
  Atomics.store(audio.control, 0, written);
});

}  // namespace

WebAudioSink::WebAudioSink() : ringRate_(tovek_audio_rate()), leadFrames_(tovek_audio_lead()) {}

void WebAudioSink::Attach(AudioSource* source) {
  if (!hasOutput()) {
    silence_.Attach(source);
    return;
  }
  source_ = source;
  tovek_audio_playing(source ? 1 : 0);
  repeat_ = source ? std::max(1, ringRate_ / source->sampleRate()) : 1;
  // Half the output's latency a chunk: the timing counts two chunks back from
  // what the worklet took as not yet heard.
  int64_t chunk = std::max<int64_t>(128, tovek_audio_latency() / 2) / repeat_;
  timing_ = AudioDeviceTiming(source ? source->sampleRate() : ringRate_,
                              int(std::max<int64_t>(chunk, 1)));
  timing_.Reset(HostNow());
  taken_ = int64_t(tovek_audio_played());
}

void WebAudioSink::Render(size_t frames, bool keep) {
  const int channels = source_->channels();
  buffer_.resize(kStepFrames * size_t(channels));
  for (size_t done = 0; done < frames; done += kStepFrames) {
    size_t step = std::min(kStepFrames, frames - done);
    source_->Render(buffer_.data(), step);
    if (keep) tovek_audio_write(buffer_.data(), int(step), channels, repeat_);
  }
}

void WebAudioSink::Pump() {
  if (!source_) return;
  const Nanos now = HostNow();
  const int64_t played = int64_t(tovek_audio_played());
  if (played > taken_) {
    timing_.Taken((played - taken_) / repeat_, now);
    taken_ = played;
  }
  // A worklet that stopped taking sound: what it should have played is
  // rendered and dropped, so the music goes on by the clock.
  if (int64_t overdue = timing_.Overdue(now); overdue > 0) {
    Render(size_t(overdue), false);
    timing_.Dropped(overdue);
    return;
  }
  const int64_t ahead = int64_t(tovek_audio_written()) - played;
  if (ahead < leadFrames_) Render(size_t((leadFrames_ - ahead) / repeat_), true);
}

int64_t WebAudioSink::FramesHeard(Nanos now) {
  if (!hasOutput()) return silence_.FramesHeard(now);
  if (!source_) return 0;
  Pump();
  return timing_.Heard(HostNow());
}

void WebAudioSink::AdvanceTo(Nanos now) {
  if (!hasOutput()) {
    silence_.AdvanceTo(now);
    return;
  }
  Pump();
}

}  // namespace tovek
