// The sound card chosen by the configuration and the native music drivers that
// stand behind the driver images' entry tables. Both drivers are bound at
// power-on, whatever the card: a driver loaded for a card that is not there
// runs, but finds nothing to play on.
#pragma once

#include "machine/machine_config.h"
#include "machine/music_driver.h"

namespace tovek {

class Machine;

class SoundCard {
 public:
  explicit SoundCard(Machine& machine);

  MusicDriver& gusDriver() { return gus_; }
  // The driver whose music plays now, if one does.
  const MusicDriver* playing() const {
    return gus_.playing() ? &gus_ : sb_.playing() ? &sb_ : nullptr;
  }

 private:
  MusicDriver gus_;
  MusicDriver sb_;
};

}  // namespace tovek
