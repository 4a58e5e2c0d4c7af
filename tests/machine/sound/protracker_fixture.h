// A tiny ProTracker "M.K." writer for the sound tests: one looping square-wave
// sample, notes on the first channel every few rows, tempo 125 set at the very
// first row, and pattern breaks that make each pattern as short as asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovek::testing {

struct TestSong {
  std::vector<uint8_t> orders = {0, 1};  // pattern numbers
  int rowsPerPattern = 16;               // a D00 break ends each pattern after this many rows
  int speed = 6;                         // ticks per row; at 125 BPM a row lasts speed * 20 ms
};

inline std::vector<uint8_t> WriteTestModule(const TestSong& song) {
  std::vector<uint8_t> out;
  auto u8 = [&](int v) { out.push_back(uint8_t(v)); };
  auto be16 = [&](int v) {
    u8(v >> 8);
    u8(v);
  };
  auto text = [&](const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
  };
  constexpr int kSampleBytes = 32;
  text("sound test", 20);
  for (int s = 0; s < 31; ++s) {
    text(s == 0 ? "square" : "", 22);
    be16(s == 0 ? kSampleBytes / 2 : 0);  // length in words
    u8(0);                                // finetune
    u8(s == 0 ? 64 : 0);                  // volume
    be16(0);                              // loop start
    be16(s == 0 ? kSampleBytes / 2 : 1);  // loop length; 1 = none
  }
  u8(int(song.orders.size()));
  u8(127);
  int patterns = 0;
  for (size_t i = 0; i < 128; ++i) {
    int p = i < song.orders.size() ? song.orders[i] : 0;
    if (p + 1 > patterns) patterns = p + 1;
    u8(p);
  }
  text("M.K.", 4);
  for (int p = 0; p < patterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        int period = 0, sample = 0, effect = 0, param = 0;
        if (ch == 0 && row % 4 == 0 && row < song.rowsPerPattern) {
          period = 428 >> (row / 4 % 2);  // C-2, then C-3
          sample = 1;
        }
        if (ch == 1 && p == song.orders.front() && row == 0) effect = 0xF, param = 0x7D;
        if (ch == 2 && p == song.orders.front() && row == 0) effect = 0xF, param = song.speed;
        if (ch == 3 && row == song.rowsPerPattern - 1 && song.rowsPerPattern < 64) effect = 0xD;
        u8((sample & 0xF0) | (period >> 8));
        u8(period);
        u8(((sample & 0x0F) << 4) | effect);
        u8(param);
      }
    }
  }
  for (int i = 0; i < kSampleBytes; ++i) u8(i < kSampleBytes / 2 ? 100 : -100);
  return out;
}

}  // namespace tovek::testing
