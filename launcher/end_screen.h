// The credits screen shown after the demo: a full 25-row text screen of 4000
// bytes (character, attribute), of which the first 24 rows are shown. Rows 0-14
// hold the credits page, rows 15-23 are blank with attribute 0Bh, the last row
// is blank.
#pragma once

#include <array>
#include <cstdint>

namespace launcher {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kShownRows = 24;
constexpr int kCreditsRows = 15;
constexpr uint8_t kBlankAttribute = 0x0B;
constexpr uint16_t kShownBytes = kShownRows * kScreenColumns * 2;  // 3840

const std::array<uint8_t, kScreenRows * kScreenColumns * 2>& EndScreenImage();

// Text mode 03h, the shown rows to B800:0000, then CR and 18 LF to standard
// output so that the cursor (and the DOS prompt) lands on row 18.
void ShowEndScreen();

}  // namespace launcher
