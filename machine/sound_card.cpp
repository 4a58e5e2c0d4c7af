#include "machine/sound_card.h"

#include "machine/machine.h"

namespace tovek {

SoundCard::SoundCard(Machine& machine)
    : kind_(machine.config().sound), gus_(machine, kGusDriverModel), sb_(machine, kSbDriverModel) {}

}  // namespace tovek
