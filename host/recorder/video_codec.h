// How ffmpeg encodes a recording's picture: H.264 at a preset (the encoder's
// speed against the file's size) and a quality (a constant rate factor, or
// lossless).
#pragma once

#include <string>
#include <vector>

namespace tovek {

bool IsEncoderPreset(const std::string& name);
// "0" to "51", or "lossless".
bool IsEncoderQuality(const std::string& quality);

// ffmpeg's video codec arguments ("-c:v", ...). `threads` 0 leaves the
// encoder its own choice.
std::vector<std::string> VideoCodecArguments(const std::string& preset, const std::string& quality,
                                             int threads = 0);

}  // namespace tovek
