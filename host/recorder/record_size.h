// The size of a recording's picture: 4:3, even on both sides (4:2:0 video).
#pragma once

#include <optional>
#include <string>

namespace tovek {

struct RecordSize {
  int width = 960;
  int height = 720;
};

// "WxH": a 4:3 size with even sides from 320 x 240 to 3840 x 2880.
std::optional<RecordSize> ParseRecordSize(const std::string& text);

}  // namespace tovek
