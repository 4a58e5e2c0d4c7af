/*
 * Builds the devices around one clock and CPU, and moves machine time forward for them. Waiting
 * code advances the clock towards the stored next event, then services the devices, which handle
 * what is due and yield a new next event.
 */
#include "machine/machine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "machine/audio_sink.h"
#include "machine/bios_timer.h"
#include "machine/clocked_audio_sink.h"
#include "machine/device.h"
#include "machine/dos.h"
#include "machine/frontend.h"
#include "machine/keyboard.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/sound_card.h"
#include "machine/vga.h"
#include "machine/xms.h"

namespace tovek {

Machine::Machine(MachineConfig config, Frontend* frontend, AudioSink* audio)
    : config_(std::move(config)),
      frontend_(frontend),
      clock_(config_.clock),
      cpu_(*this, config_.cpu, config_.v86),
      audio_(audio) {
  if (!audio_) {
    ownAudio_ = std::make_unique<ClockedAudioSink>();
    audio_ = ownAudio_.get();
  }
  pic_ = std::make_unique<Pic>(*this);
  pit_ = std::make_unique<Pit>(*this);
  InstallBiosTimer(*this);
  vga_ = std::make_unique<Vga>(*this);
  keyboard_ = std::make_unique<Keyboard>(*this);
  xms_ = std::make_unique<Xms>(*this);
  sound_ = std::make_unique<SoundCard>(*this);
  dos_ = std::make_unique<Dos>(*this);
}

Machine::~Machine() = default;

int Machine::RunProgram(const std::string& name, const std::string& tail) {
  return dos_->RunFromShell(name, tail);
}

// The constructor sets dos_ last, so until then a place has no name.
std::string Machine::NameOfPlace(uint32_t linear) const {
  return dos_ ? dos_->PlaceOf(linear) : std::string();
}

void Machine::Notice(const std::string& text) {
  trace_.Write(Now(), "notice", {{"text", text}});
  if (noticeObserver_) noticeObserver_(text);
}

void Machine::ServiceDevices(Nanos now) {
  HostWork host(*this);
  servicing_ = true;
  Nanos next = kNever;
  // All devices advance before any is asked for its next event, since one may change what another
  // has pending.
  for (Device* d : devices_) d->AdvanceTo(now);
  audio_->AdvanceTo(now);
  for (Device* d : devices_) next = std::min(next, d->NextEvent(now));
  nextEvent_ = next;
  servicing_ = false;
}

void Machine::WaitWhileHeld() {
  while (held_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Machine::TakeInterrupt() {
  int vector = pic_->Acknowledge();
  if (vector >= 0) cpu_.HardwareInterrupt(uint8_t(vector));
}

void Machine::PassTimeTo(Nanos until) {
  if (clock_.kind() == ClockKind::kReal && until < vga_->NextRefresh(clock_.Now())) {
    clock_.RunAheadTo(until, kMostLead);
  } else {
    clock_.WaitUntil(until);
  }
}

// Goes from event to event so that devices and interrupts are served during the wait: from 0 to
// 100 with an event at 40, it stops at 40 first.
void Machine::Stall(Nanos until) {
  while (clock_.Now() < until) {
    PassTimeTo(std::min(nextEvent_, until));
    if (!servicing_) ServiceDevices(clock_.Now());
    TakeInterrupts();
  }
}

// Idles on the third unchanged poll at the earliest, and only once patience has passed since the
// quiet began. Idling resets the count but not quietSince_, so during a long quiet every third
// poll idles.
void Machine::Poll(bool changed, Nanos patience, PollSource source) {
  if (changed) {
    Activity();
    return;
  }
  const Nanos now = clock_.Now();
  if (quietSince_ < 0) quietSince_ = now;
  if (++pollStreak_ >= 3 && now - quietSince_ >= patience) {
    pollStreak_ = 0;
    Idle(source);
  }
}

void Machine::Idle(PollSource source) {
  const Nanos now = clock_.Now();
  // Only a wait on machine events under the real clock may last until the next event; others are
  // cut to kMaxIdleStep.
  const bool untilTheEvent = clock_.kind() == ClockKind::kReal &&
                             source == PollSource::kMachineEvents && nextEvent_ != kNever;
  const Nanos until = untilTheEvent ? nextEvent_ : std::min(nextEvent_, now + kMaxIdleStep);
  if (until > now) PassTimeTo(until);
  if (!servicing_) ServiceDevices(clock_.Now());
}

}  // namespace tovek
