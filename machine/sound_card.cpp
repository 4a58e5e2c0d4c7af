#include "machine/sound_card.h"

#include "machine/machine.h"

namespace tovek {

SoundCard::SoundCard(Machine&) {}

}  // namespace tovek
