/*
 * Gives both music drivers one machine and a model each.
 */
#include "machine/sound_card.h"

#include "machine/machine.h"

namespace tovek {

SoundCard::SoundCard(Machine& machine)
    : gus_(machine, kGusDriverModel), sb_(machine, kSbDriverModel) {}

}  // namespace tovek
