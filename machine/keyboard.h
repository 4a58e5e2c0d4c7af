// The keyboard as DOS reads it: a queue of characters, filled by the host's
// frontend or by a script of keys at given clock times.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "machine/device.h"
#include "machine/machine_config.h"

namespace tovek {

class Machine;

class Keyboard final : public Device {
 public:
  explicit Keyboard(Machine& machine);

  // From any thread.
  void Type(uint8_t character);
  bool HasKey();
  // The next character, or -1 when none is waiting.
  int Read();

  void AdvanceTo(Nanos now) override;
  Nanos NextEvent(Nanos now) const override;

 private:
  std::mutex mutex_;
  std::deque<uint8_t> queue_;
  std::vector<ScriptedKey> script_;
  size_t nextScripted_ = 0;
};

}  // namespace tovek
