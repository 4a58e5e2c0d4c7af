/*
 * Plays a source through an SDL device whose callback thread renders chunks and reports each to
 * the timing, from which the machine's side reads the position. Two locks are involved: the device
 * lock guards the source and its rendering, timingLock_ guards the counting. Where both are held,
 * the device lock is taken first. If no device opens, all calls go to a clocked sink instead.
 */
#include "host/audio/sdl_audio_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "host/quiet_stderr.h"

namespace tovek {
namespace {

Nanos HostNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SdlAudioSink::~SdlAudioSink() {
  CloseDevice();
}

bool SdlAudioSink::OpenDevice(AudioSource* source) {
  QuietStderr quiet;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = source->sampleRate();
  want.channels = uint8_t(source->channels());
  want.format = AUDIO_S16SYS;
  // About one 70 Hz refresh of sound per chunk.
  int frames = 256;
  while (frames * 2 <= want.freq / 70) frames *= 2;
  // The largest power of two within a refresh, but at least 256: 44100 / 70 is 630, so 512.
  want.samples = uint16_t(frames);
  want.callback = &SdlAudioSink::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  deviceRate_ = want.freq;
  deviceChannels_ = want.channels;
  chunkFrames_ = have.samples;
  std::lock_guard lock(timingLock_);
  timing_ = AudioDeviceTiming(deviceRate_, chunkFrames_);
  timing_.Reset(HostNow());
  return true;
}

void SdlAudioSink::CloseDevice() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
}

void SdlAudioSink::Attach(AudioSource* source) {
  if (silent_) {
    silence_.Attach(source);
    return;
  }
  // A device is kept only for a source of the same rate and channel count; otherwise it is closed
  // and opened anew.
  bool sameFormat = device_ != 0 && source && source->sampleRate() == deviceRate_ &&
                    source->channels() == deviceChannels_;
  if (!sameFormat) CloseDevice();
  {
    std::lock_guard lock(timingLock_);
    timing_.Reset(HostNow());
  }
  if (!source) {
    if (device_ != 0) {
      SDL_LockAudioDevice(device_);
      source_ = nullptr;
      SDL_UnlockAudioDevice(device_);
    }
    return;
  }
  if (device_ == 0 && !OpenDevice(source)) {
    // Nothing clears this again, so later sources go to the clocked sink too, without another try
    // at the device.
    silent_ = true;
    silence_.Attach(source);
    return;
  }
  SDL_LockAudioDevice(device_);
  source_ = source;
  SDL_UnlockAudioDevice(device_);
  // SDL opens a device paused, so a new one first asks for sound here, when the source is in
  // place.
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioSink::Callback(void* self, Uint8* stream, int bytes) {
  auto* sink = static_cast<SdlAudioSink*>(self);
  size_t frames = size_t(bytes) / (sizeof(int16_t) * size_t(sink->deviceChannels_));
  // Silence is not reported to the timing, so it does not count as music heard.
  if (!sink->source_) {
    std::memset(stream, 0, size_t(bytes));
    return;
  }
  sink->source_->Render(reinterpret_cast<int16_t*>(stream), frames);
  std::lock_guard lock(sink->timingLock_);
  sink->timing_.Taken(int64_t(frames), HostNow());
}

void SdlAudioSink::DropOverdue() {
  // Almost always nothing is overdue; the callback only ever makes less so, so
  // the device lock is taken only when something is.
  {
    std::lock_guard lock(timingLock_);
    if (timing_.Overdue(HostNow()) <= 0) return;
  }
  // With the device locked its callback cannot run, so the source is not
  // rendered from two threads at once.
  SDL_LockAudioDevice(device_);
  int64_t overdue = 0;
  {
    std::lock_guard lock(timingLock_);
    // Asked again because the callback may have taken a chunk before the device was locked.
    overdue = timing_.Overdue(HostNow());
  }
  if (overdue > 0 && source_) {
    dropped_.resize(size_t(chunkFrames_) * size_t(deviceChannels_));
    // Overdue gives whole chunks, so the loop renders exactly that many frames: 2000 missed frames
    // at 512 a chunk give 1536, in three rounds.
    for (int64_t done = 0; done < overdue; done += chunkFrames_)
      source_->Render(dropped_.data(), size_t(chunkFrames_));
    std::lock_guard lock(timingLock_);
    timing_.Dropped(overdue);
  }
  SDL_UnlockAudioDevice(device_);
}

int64_t SdlAudioSink::FramesHeard(Nanos now) {
  if (silent_) return silence_.FramesHeard(now);
  if (device_ == 0 || !source_) return 0;
  DropOverdue();
  std::lock_guard lock(timingLock_);
  // The device plays in host time, so the machine time passed in matters only to the silent sink.
  return timing_.Heard(HostNow());
}

void SdlAudioSink::AdvanceTo(Nanos now) {
  if (silent_) {
    silence_.AdvanceTo(now);
  } else if (device_ != 0 && source_) {
    DropOverdue();
  }
}

}  // namespace tovek
