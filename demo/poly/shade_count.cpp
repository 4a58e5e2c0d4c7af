/*
 * Defines the shared ShadeCount; at its initial 0, VertexShade returns 0.
 */
#include "demo/poly/shade_count.h"

#include "demo/runtime/kept_fresh.h"

namespace demo {

int16_t ShadeCount = 0;

namespace {

KeptFresh freshShadeCount(ShadeCount);

}  // namespace

}  // namespace demo
