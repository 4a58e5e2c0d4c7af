/*
 * Turns a scale name into its enum value and computes the whole-number enlargement of a picture.
 */
#include "host/window/window_scale.h"

#include <algorithm>

namespace tovek {

std::optional<WindowScale> ParseWindowScale(const std::string& name) {
  if (name == "sharp") return WindowScale::kSharp;
  if (name == "nearest") return WindowScale::kNearest;
  if (name == "smooth") return WindowScale::kSmooth;
  return std::nullopt;
}

ScaledSize WholeFactorSize(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  // Integer division rounds down: 320 x 200 in 960 x 720 gets 3 both ways, giving 960 x 600.
  const int across = std::max(1, targetWidth / sourceWidth);
  const int down = std::max(1, targetHeight / sourceHeight);
  return {sourceWidth * across, sourceHeight * down};
}

}  // namespace tovek
