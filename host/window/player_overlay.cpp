/*
 * Draws the player's status panel into an ARGB image without touching SDL. OverlayLines turns the
 * facts into text lines, leaving one empty for the time bar; DrawOverlay sizes the panel from
 * those lines, fills it, and adds the bar and then the text. Positions are counted in 8 x 16
 * character cells. While a seek is under way, the scene name, time and bar show its target instead
 * of the current time.
 */
#include "host/window/player_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tovek {
namespace {

constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
// Colours are 0xAARRGGBB; alpha C0h lets about a quarter of the picture through.
constexpr uint32_t kPanel = 0xC0101018;
constexpr uint32_t kText = 0xFFE8E8E8;
constexpr uint32_t kBarEmpty = 0xFF404048;
constexpr uint32_t kBarPlayed = 0xFF3C8CDC;
constexpr uint32_t kBoundary = 0xFFF0C040;
// Must stay the index of the empty line that OverlayLines adds, or the bar would cover text.
constexpr int kBarLine = 1;

double Seconds(Nanos t) {
  return double(t) / double(kNanosPerSecond);
}

// The order matters: an ended run is named before the timeline is looked at, and an empty timeline
// is ruled out before EntryAt. A negative entry means that `t` belongs to no entry.
std::string SceneName(const OverlayFacts& facts, Nanos t) {
  const SceneTimeline& timeline = facts.timeline;
  if (facts.status.ended) return "credits";
  if (timeline.empty()) return timeline.length > 0 ? "-" : "(the timeline is being made)";
  const int entry = timeline.EntryAt(t);
  if (entry < 0) return "start-up";
  return timeline.entries[size_t(entry)].scene;
}

// x1 and y1 are exclusive. Clipping to the image lets callers pass marks that stick out.
void Fill(OverlayImage& image, int x0, int y0, int x1, int y1, uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image.width);
  y1 = std::min(y1, image.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) image.argb[size_t(y * image.width + x)] = colour;
}

// Stops at the first character that would cross the right edge. The bottom is not checked, so
// `line` must be one the image was sized for.
void DrawText(OverlayImage& image, const ConsoleFont* font, int column, int line,
              const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int x0 = (column + int(i)) * kGlyphWidth, y0 = line * kGlyphHeight;
    if (x0 + kGlyphWidth > image.width) return;
    // char may be signed; without the cast a code above 7Fh would become a wrong font index.
    const uint8_t c = uint8_t(text[i]);
    for (int y = 0; y < kGlyphHeight; ++y) {
      // Without a font, a character shows as a block.
      const uint8_t bits = font       ? font->rows[size_t(c) * kGlyphHeight + size_t(y)]
                           : c == ' ' ? 0
                                      : 0xFE;
      for (int x = 0; x < kGlyphWidth; ++x)
        if (bits & (0x80 >> x)) image.argb[size_t((y0 + y) * image.width + x0 + x)] = kText;
    }
  }
}

// The run's length as a bar, played to the machine time, each entry's start
// marked.
void DrawTimeBar(OverlayImage& image, const OverlayFacts& facts, Nanos t) {
  // If `t` is past the known length, or the length is still 0, the bar ends at `t` and shows as
  // full.
  const Nanos length = std::max(facts.timeline.length, t);
  const int x0 = kGlyphWidth, x1 = image.width - kGlyphWidth;
  const int y0 = kBarLine * kGlyphHeight + 5, y1 = y0 + 6;
  if (x1 <= x0) return;
  // Maps a time to a column: in an image 512 wide the bar runs from 8 to 504, and half the length
  // lands on 8 + 248 = 256. A zero length would divide by zero, so it maps to the left end.
  auto at = [&](Nanos time) {
    return length > 0 ? x0 + int(double(x1 - x0) * double(std::clamp<Nanos>(time, 0, length)) /
                                 double(length))
                      : x0;
  };
  Fill(image, x0, y0, x1, y1, kBarEmpty);
  Fill(image, x0, y0, at(t), y1, kBarPlayed);
  for (const TimelineEntry& entry : facts.timeline.entries) {
    const int x = at(entry.start);
    Fill(image, x, y0 - 3, x + 1, y1 + 3, kBoundary);
  }
}

}  // namespace

std::vector<std::string> OverlayLines(const OverlayFacts& facts, int columns) {
  const PlayerStatus& s = facts.status;
  const Nanos t = s.seeking ? s.target : s.time;
  char text[128];
  std::vector<std::string> lines;
  std::string first = SceneName(facts, t);
  if (s.seeking) {
    std::snprintf(text, sizeof text, "  - seeking to %.2f s", Seconds(s.target));
    first += text;
  } else if (s.paused) {
    first += "  - paused";
  }
  lines.push_back(first);
  lines.emplace_back();  // the time bar
  std::string music = "-";
  if (s.musicPosition) {
    std::snprintf(text, sizeof text, "%04Xh", unsigned(*s.musicPosition));
    music = text;
  }
  std::snprintf(text, sizeof text, "%.2f s of %.2f s, music %s", Seconds(t),
                Seconds(facts.timeline.length), music.c_str());
  lines.push_back(text);
  const auto shown = static_cast<unsigned long long>(facts.shown);
  const auto repeated = static_cast<unsigned long long>(facts.repeated);
  const auto dropped = static_cast<unsigned long long>(facts.dropped);
  std::snprintf(text, sizeof text, "refreshes %llu shown, %llu repeated, %llu dropped", shown,
                repeated, dropped);
  // A narrow window keeps the numbers.
  if (int(std::strlen(text)) > columns - 2)
    std::snprintf(text, sizeof text, "%llu shown %llu repeated %llu dropped", shown, repeated,
                  dropped);
  lines.push_back(text);
  if (facts.frameMilliseconds > 0) {
    std::snprintf(text, sizeof text, "frame time %.1f ms", facts.frameMilliseconds);
  } else {
    std::snprintf(text, sizeof text, "frame time -");
  }
  lines.push_back(text);
  return lines;
}

// `columns` comes in as the most the window allows and is narrowed to the widest line plus
// margins: 45 characters give 47 columns, 376 pixels. The lower limit of 16 wins over a smaller
// allowance, so the image can be wider than asked.
OverlayImage DrawOverlay(const OverlayFacts& facts, const ConsoleFont* font, int columns) {
  const std::vector<std::string> lines = OverlayLines(facts, columns);
  size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // A margin of one character each side; the bar takes what the text leaves.
  columns = std::clamp(int(widest) + 2, 16, std::max(16, columns));
  OverlayImage image;
  image.width = columns * kGlyphWidth;
  // The extra half line leaves space under the text: 5 lines make 88 pixels.
  image.height = int(lines.size()) * kGlyphHeight + kGlyphHeight / 2;
  image.argb.assign(size_t(image.width * image.height), kPanel);
  const PlayerStatus& s = facts.status;
  DrawTimeBar(image, facts, s.seeking ? s.target : s.time);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Scene names have no length limit here, so a line is cut to keep the right margin free.
    std::string line = lines[i].substr(0, size_t(columns - 2));
    DrawText(image, font, 1, int(i), line);
  }
  return image;
}

}  // namespace tovek
