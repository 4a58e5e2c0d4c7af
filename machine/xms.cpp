#include "machine/xms.h"

#include "machine/machine.h"

namespace tovek {

Xms::Xms(Machine&) {}

}  // namespace tovek
