/*
 * Builds the timeline from a trace by plain text search, without a JSON parser. A line's time is
 * read first and extends the run's length; an "open" event whose file name is in a fixed table may
 * then add an entry. Entries are appended in line order and later found by binary search, so the
 * lookup relies on a trace written in time order.
 */
#include "host/player/scene_timeline.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

namespace tovek {
namespace {

// The text of a string field written by the trace (names need no unescaping:
// DOS file names hold no quotes or backslashes after the last one).
std::optional<std::string> StringField(const std::string& line, const std::string& name) {
  // The key must match with no space around the colon.
  const std::string key = "\"" + name + "\":\"";
  size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  at += key.size();
  size_t end = line.find('"', at);
  if (end == std::string::npos) return std::nullopt;
  return line.substr(at, end - at);
}

// The event's time: "t" in seconds with nine decimals, read to the nanosecond.
std::optional<Nanos> TimeField(const std::string& line) {
  // The closing quote in the key keeps "type": from being taken for "t":.
  const std::string key = "\"t\":";
  size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  at += key.size();
  Nanos seconds = 0, nanos = 0;
  size_t i = at;
  for (; i < line.size() && std::isdigit(uint8_t(line[i])); ++i)
    seconds = seconds * 10 + (line[i] - '0');
  if (i == at) return std::nullopt;
  if (i < line.size() && line[i] == '.') {
    int digits = 0;
    for (++i; i < line.size() && std::isdigit(uint8_t(line[i])); ++i) {
      // Digits past the ninth are dropped, not rounded.
      if (digits++ < 9) nanos = nanos * 10 + (line[i] - '0');
    }
    // A short fraction is scaled up: "1.5" reads 5, then eight more tens make 500,000,000 ns.
    for (; digits < 9; ++digits) nanos *= 10;
  }
  return seconds * kNanosPerSecond + nanos;
}

}  // namespace

std::string SceneOfDataFile(const std::string& name) {
  static const std::map<std::string, std::string> kScenes = {
      {"t13.dat", "opening"},
      {"t14.dat", "opening"},
      {"t11.dat", "flying objects"},
      {"t06.dat", "flying objects"},
      {"t07.dat", "flying objects"},
      {"t08.dat", "flying objects"},
      {"t09.dat", "flying objects"},
      {"t17.dat", "landscape"},
      {"t15.dat", "ripples"},
      {"t19.dat", "first animated object"},
      {"t12.dat", "first animated object"},
      {"t16.dat", "torus"},
      {"t21.dat", "torus"},
      {"t22.dat", "torus"},
      {"t23.dat", "second animated object"},
      {"t20.dat", "second animated object"},
      {"t00.dat", "slide show"},
      {"t01.dat", "slide show"},
      {"t02.dat", "slide show"},
      {"t03.dat", "slide show"},
      {"t04.dat", "slide show"},
      {"t05.dat", "slide show"},
      {"t10.dat", "closing picture"},
  };
  // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
  std::string base = name.substr(name.find_last_of("\\/:") + 1);
  for (char& c : base) c = char(std::tolower(uint8_t(c)));
  auto it = kScenes.find(base);
  return it == kScenes.end() ? std::string() : it->second;
}

int SceneTimeline::EntryAt(Nanos t) const {
  // Finds the first entry that starts after t; the one before it is playing. With starts at 0, 10
  // and 20 s, t = 10 s finds index 2 and returns 1.
  auto after = std::upper_bound(entries.begin(), entries.end(), t,
                                [](Nanos time, const TimelineEntry& e) { return time < e.start; });
  return int(after - entries.begin()) - 1;
}

SceneTimeline TimelineFromTrace(std::istream& trace) {
  SceneTimeline timeline;
  for (std::string line; std::getline(trace, line);) {
    std::optional<Nanos> t = TimeField(line);
    if (!t) continue;
    // Any line with a time counts here, whatever its type.
    timeline.length = std::max(timeline.length, *t);
    if (StringField(line, "type") != "open") continue;
    std::optional<std::string> name = StringField(line, "name");
    std::string scene = name ? SceneOfDataFile(*name) : std::string();
    if (scene.empty()) continue;
    // Only the latest entry is compared: files of one scene opened in a row make one entry, but a
    // scene that returns after another gets a new one.
    if (!timeline.entries.empty() && timeline.entries.back().scene == scene) continue;
    timeline.entries.push_back({*t, scene});
  }
  return timeline;
}

}  // namespace tovek
