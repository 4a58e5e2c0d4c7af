// The pictures of the distribution, one function per data file. Each returns a
// finished picture with its own palette, laid out for the scene that shows it.
#pragma once

#include "tools/mkdata/image.h"

namespace mkdata {

Image MakeSlide(int n);        // t00 .. t05, n = 0 .. 5, 320 x 200
Image MakeClosingPicture();    // t10, 320 x 200
Image MakeSpaceBackground();   // t11, 320 x 200, ramps of the flying objects
Image MakePanel();             // t13, 32 x 200, indices 0-9 only
Image MakeOpeningPicture();    // t14, 256 x 256, entries 0-9 = the panel's
Image MakeRippleTexture();     // t15, 256 x 256, tiling
Image MakeTorusTitle();        // t16, 320 x 200
Image MakeLandscapePalette();  // t17, 320 x 200, only its palette is used
Image MakeStudioBackdrop();    // t19, 320 x 200, ramps of the first animated object
Image MakeTorusTexture();      // t21, 256 x 256, tiling
Image MakeHorizonBackdrop();   // t23, 320 x 200, ramp of the second animated object

}  // namespace mkdata
