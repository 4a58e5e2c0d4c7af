/*
 * Checks the preset and quality strings of a recording and turns them into ffmpeg arguments for
 * x264. VideoCodecArguments puts both strings in as they are, so they have to pass IsEncoderPreset
 * and IsEncoderQuality beforehand.
 */
#include "host/recorder/video_codec.h"

#include <algorithm>
#include <array>

namespace tovek {

bool IsEncoderPreset(const std::string& name) {
  static constexpr std::array<const char*, 9> kPresets = {"ultrafast", "superfast", "veryfast",
                                                          "faster",    "fast",      "medium",
                                                          "slow",      "slower",    "veryslow"};
  return std::find(kPresets.begin(), kPresets.end(), name) != kPresets.end();
}

bool IsEncoderQuality(const std::string& quality) {
  if (quality == "lossless") return true;
  if (quality.empty() || quality.size() > 2 ||
      !std::all_of(quality.begin(), quality.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Only one or two digits get this far, so std::stoi can neither throw nor overflow: "51" passes,
  // "52" does not, and "07" counts as 7.
  return std::stoi(quality) <= 51;
}

std::vector<std::string> VideoCodecArguments(const std::string& preset, const std::string& quality,
                                             int threads) {
  std::vector<std::string> arguments = {"-c:v", "libx264", "-preset", preset};
  if (quality == "lossless") {
    // Quantiser 0 keeps the 4:2:0 frames exactly.
    arguments.insert(arguments.end(), {"-qp", "0"});
  } else {
    arguments.insert(arguments.end(), {"-crf", quality});
  }
  // Zero or less adds no -threads at all.
  if (threads > 0) arguments.insert(arguments.end(), {"-threads", std::to_string(threads)});
  return arguments;
}

}  // namespace tovek
