// The speakers: an SDL audio device that pulls the music from the sound card
// with about one refresh of latency, and counts as heard only the frames that
// have left the device's buffer. Without a device the run goes on silently at
// the pace of the machine clock; a device that stops taking sound has what it
// should have played rendered and dropped, so the music goes on by the clock.
#pragma once

#include <SDL.h>

#include <mutex>
#include <vector>

#include "host/audio/audio_device_timing.h"
#include "machine/clocked_audio_sink.h"

namespace tovek {

class SdlAudioSink final : public AudioSink {
 public:
  SdlAudioSink() = default;
  ~SdlAudioSink() override;

  void Attach(AudioSource* source) override;
  int64_t FramesHeard(Nanos now) override;
  void AdvanceTo(Nanos now) override;

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  // Renders and drops what a stalled device did not take by now.
  void DropOverdue();
  bool OpenDevice(AudioSource* source);
  void CloseDevice();

  SDL_AudioDeviceID device_ = 0;
  int deviceRate_ = 0, deviceChannels_ = 0, chunkFrames_ = 0;
  AudioSource* source_ = nullptr;  // read by the callback under the device lock
  bool silent_ = false;
  ClockedAudioSink silence_;

  std::mutex timingLock_;
  AudioDeviceTiming timing_;  // under timingLock_
  std::vector<int16_t> dropped_;
};

}  // namespace tovek
