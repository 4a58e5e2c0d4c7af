// Reading back a PNG that tovek wrote, as 8-bit RGB.
#pragma once

#include <png.h>

#include <optional>
#include <string>

#include "host/video/frame_image.h"

namespace tovek::test {

inline std::optional<RgbImage> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage out{int(image.width), int(image.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return std::nullopt;
  return out;
}

}  // namespace tovek::test
