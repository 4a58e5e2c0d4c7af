/*
 * Keeps one seed for the whole program, so a value depends on the draws made since the last
 * seeding.
 */
#include "demo/fx/random_number.h"

#include "demo/runtime/kept_fresh.h"

namespace demo {

namespace {

constexpr uint32_t kMultiplier = 0x015A4E35;
constexpr uint32_t kStartSeed = 1;

uint32_t seed = kStartSeed;

KeptFresh freshSeed(seed);

}  // namespace

uint16_t RandomNumber() {
  // From seed 1 the new seed is 0x015A4E36, and the draw returns 0x015A, or 346.
  seed = seed * kMultiplier + 1;
  return uint16_t((seed >> 16) & 0x7FFF);
}

void SeedRandom(uint16_t s) {
  seed = s;
}

void ResetRandom() {
  seed = kStartSeed;
}

}  // namespace demo
