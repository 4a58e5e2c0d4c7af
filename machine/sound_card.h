// The sound card chosen by the configuration and the native music drivers that
// stand behind the driver images' entry tables.
#pragma once

namespace tovek {

class Machine;

class SoundCard {
 public:
  explicit SoundCard(Machine& machine);
};

}  // namespace tovek
