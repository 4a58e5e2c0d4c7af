/*
 * Merges characters typed by the host and characters from a timed script into one mutex-guarded
 * queue that the machine reads.
 */
#include "machine/keyboard.h"

#include <algorithm>

#include "machine/machine.h"

namespace tovek {

Keyboard::Keyboard(Machine& machine) : script_(machine.config().keys) {
  // AdvanceTo stops at the first key not yet due, so it needs time order; the stable sort keeps
  // keys of equal time in script order.
  std::stable_sort(script_.begin(), script_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.time < b.time; });
  machine.AddDevice(this);
}

void Keyboard::Type(uint8_t character) {
  std::lock_guard lock(mutex_);
  queue_.push_back(character);
}

bool Keyboard::HasKey() {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

int Keyboard::Read() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return -1;
  uint8_t c = queue_.front();
  queue_.pop_front();
  return c;
}

void Keyboard::AdvanceTo(Nanos now) {
  while (nextScripted_ < script_.size() && script_[nextScripted_].time <= now) {
    Type(script_[nextScripted_].character);
    ++nextScripted_;
  }
}

Nanos Keyboard::NextEvent(Nanos) const {
  return nextScripted_ < script_.size() ? script_[nextScripted_].time : kNever;
}

}  // namespace tovek
