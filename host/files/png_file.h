// Writing an RGB picture as a PNG file.
#pragma once

#include <string>

#include "host/video/frame_image.h"

namespace tovek {

// The file takes its name only when it is complete; false with `error` set,
// and nothing left behind, when it cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace tovek
