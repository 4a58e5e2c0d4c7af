// Writing an RGB picture as a PNG file.
#pragma once

#include <string>

#include "host/frame_image.h"

namespace tovek {

// False with `error` set when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace tovek
