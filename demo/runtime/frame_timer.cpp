/*
 * Counts timer interrupts by taking over INT 08h and reprogramming PIT channel 0. StartFrameTimer
 * saves the old vector, which StopFrameTimer uses both as the sign that there is something to undo
 * and as the value to put back.
 */
#include "demo/runtime/frame_timer.h"

#include "demo/runtime/kept_fresh.h"
#include "doslib/interrupts.h"

namespace demo {

uint32_t TickCount = 0;

namespace {

constexpr uint8_t kTimerVector = 0x08;
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitCommand = 0x43;
constexpr uint8_t kChannel0LowHighSquareWave = 0x36;
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

dos::FarPtr savedTimerVector{};
dos::FarPtr tickHandler{};

KeptFresh freshTickCount(TickCount);
KeptFresh freshSavedTimerVector(savedTimerVector);
KeptFresh freshTickHandler(tickHandler);

}  // namespace

void FrameTimerTick() {
  TickCount = TickCount + 1;
  // Without this the PIC would hold back further timer interrupts.
  dos::bus().Out(kPicCommand, kEndOfInterrupt);
}

void SetTimerDivisor(uint16_t divisor) {
  dos::Bus& bus = dos::bus();
  // Keeps a handler from getting between the command and the two divisor bytes, which the PIT
  // takes in sequence.
  bus.Cli();
  bus.Out(kPitCommand, kChannel0LowHighSquareWave);
  bus.Out(kPitChannel0, uint8_t(divisor));
  bus.Out(kPitChannel0, uint8_t(divisor >> 8));
  bus.Sti();
}

void StartFrameTimer(uint16_t rate) {
  TickCount = 0;
  savedTimerVector = dos::GetVector(kTimerVector);
  if (tickHandler == dos::FarPtr{})
    tickHandler =
        dos::bus().MakeCallback([](dos::Bus&) { FrameTimerTick(); }, tovek::CallbackReturn::kIret);
  dos::SetVector(kTimerVector, tickHandler);
  // Rate 60 gives 19886, the fraction dropped. Rate must not be 0, and below 19 the quotient no
  // longer fits 16 bits.
  SetTimerDivisor(uint16_t(kPitInputHz / rate));
}

void StopFrameTimer() {
  if (savedTimerVector == dos::FarPtr{}) return;
  SetTimerDivisor(0);
  dos::SetVector(kTimerVector, savedTimerVector);
}

}  // namespace demo
