// How the window scales the machine's picture (320 x 200 graphics, 640 x 400
// text) to the 4:3 area it shows it in. "sharp": nearest-neighbour by the
// largest whole factor that fits in each direction, then linear filtering for
// the remainder only, so edges stay crisp and pixels keep equal sizes;
// "nearest": nearest-neighbour all the way (uneven pixel sizes); "smooth":
// linear filtering all the way (soft edges).
#pragma once

#include <optional>
#include <string>

namespace tovek {

enum class WindowScale { kSharp, kNearest, kSmooth };

std::optional<WindowScale> ParseWindowScale(const std::string& name);

struct ScaledSize {
  int width = 0;
  int height = 0;
};

// The size after the whole-factor step of "sharp": each side the source's
// times the largest whole factor that `target` holds, at least 1.
ScaledSize WholeFactorSize(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

}  // namespace tovek
