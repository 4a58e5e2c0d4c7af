// Where the 3D scenes' lighting ramps sit in the palettes of the pictures they
// are drawn over. A face of base colour b lit by l shows palette entry b + l, so
// each base needs a dark-to-bright ramp of ShadeCount + 1 entries there.
#pragma once

namespace mkdata::plan {

// Flying objects over t11: light adds 0..16, 17 entries per ramp. Faces without a
// "Color" word get the scene's default colour 16, the first ramp.
constexpr int kFlyingShades = 17;
constexpr int kFlyingRampBases[] = {16, 33, 50, 67, 84};

// First animated object (t12 over t19): light adds 0..31, 32 entries per ramp.
constexpr int kFirstAnimatedShades = 32;
constexpr int kFirstAnimatedRampBases[] = {32, 64, 96, 128};

// Second animated object (t20 over t23): light adds 0..128, one 129-entry ramp.
constexpr int kSecondAnimatedShades = 129;
constexpr int kSecondAnimatedRampBase = 64;

}  // namespace mkdata::plan
