/*
 * Turns the argument list into a set of host options, or into one message about the first thing
 * wrong with it, and turns accepted options into a machine configuration. One table ties each
 * option name to a flag field or to a setter; the parser looks names up in it, and the help text
 * walks the same rows. A setter returns an empty string on success, otherwise the message, and
 * leaves its field as it was when it refuses a value. Small readers for seconds, whole numbers and
 * key lists sit underneath and report failure as an empty optional.
 */
#include "host/host_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "host/recorder/video_codec.h"

namespace tovek {
namespace {

// Plain decimal seconds ("12", "12.5", ".5"), read exactly to the nanosecond:
// no sign, exponent or hexadecimal, at most a million seconds. Digits past the
// ninth decimal round to the nearest nanosecond.
std::optional<Nanos> ParseSeconds(const std::string& text) {
  // The cap is inclusive: "1000000" passes, "1000000.000000001" does not.
  constexpr Nanos kMostSeconds = 1'000'000;
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // A lone "." or an empty text has no digits and is refused, while "5." and ".5" pass with the
  // missing side taken as zero.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  auto digits = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(uint8_t(c)); });
  };
  // A second dot ends up in the fraction and fails the digit test. Seven digits are enough for the
  // largest whole part, and the length check keeps std::stoll from meeting a number it cannot
  // hold. Leading zeros count as well, so "00000012" is refused.
  if (!digits(whole) || !digits(fraction) || whole.size() > 7) return std::nullopt;
  Nanos seconds = whole.empty() ? 0 : std::stoll(whole);
  Nanos nanos = 0;
  // Missing decimals count as zeros, which scales the fraction to nine digits: "5" gives
  // 500000000.
  for (size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  // The tenth decimal alone decides the rounding. For ".9999999995" the carry makes nanos a full
  // second, which the sum below absorbs.
  if (fraction.size() > 9 && fraction[9] >= '5') ++nanos;
  Nanos total = seconds * kNanosPerSecond + nanos;
  if (total > kMostSeconds * kNanosPerSecond) return std::nullopt;
  return total;
}

// Whether the plain decimal `text` names more than no time at all.
bool NotZero(const std::string& text) {
  // Looks at the characters instead of the parsed number, because ParseSeconds has already rounded
  // a text such as "0.0000000001" down to 0.
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// Reads an unsigned whole number from low to high, both included; ParseJobs uses it for a plain
// count as well. At most nine digits keep the value below 2^32, so neither std::stoul nor the cast
// can overflow, and a sign or space fails the digit test.
std::optional<uint32_t> ParseKb(const std::string& text, uint32_t low, uint32_t high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(uint8_t(c))) return std::nullopt;
  unsigned long value = std::stoul(text);
  if (value < low || value > high) return std::nullopt;
  return uint32_t(value);
}

// The three names match in lower case only. A single printable ASCII character stands for itself,
// '@' and ',' included; control characters, bytes from 0x7F up and other longer names give
// nothing.
std::optional<uint8_t> KeyCharacter(const std::string& name) {
  if (name == "esc") return 27;
  if (name == "enter") return 13;
  if (name == "space") return ' ';
  if (name.size() == 1 && uint8_t(name[0]) >= 0x20 && uint8_t(name[0]) < 0x7F) {
    return uint8_t(name[0]);
  }
  return std::nullopt;
}

// The containers a recording can be written in, known before a long run starts.
bool RecordableName(const std::string& path) {
  // The error message in ParseRecord and the --record help row spell out the same four endings, so
  // a change here has to be made there too.
  return HasExtension(path, ".mp4") || HasExtension(path, ".mkv") || HasExtension(path, ".mov") ||
         HasExtension(path, ".y4m");
}

}  // namespace

// Only the file's own ending is lowered, so `extension` must be passed in lower case with its dot.
// A name that is nothing but ".png" counts as a hidden file without an extension and does not
// match.
bool HasExtension(const std::string& path, const char* extension) {
  std::string actual = std::filesystem::path(path).extension().string();
  for (char& c : actual) c = char(std::tolower(uint8_t(c)));
  return actual == extension;
}

std::optional<std::vector<ScriptedKey>> ParseKeyScript(const std::string& text) {
  std::vector<ScriptedKey> keys;
  size_t start = 0;
  // The bound includes text.size() so that a trailing comma is noticed: "a@1," goes round once
  // more with an empty item, which is refused for having no '@'. An empty list fails the same way.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    // A lone "," names the comma key: "a@1,,@2" types 'a' then ','.
    if (comma == start && start + 1 < text.size() && text[start + 1] == '@') {
      comma = text.find(',', start + 1);
    }
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    // The last '@' separates key from time, so "@@2" types '@' at 2 seconds. With its only '@' in
    // front, "@2" names no key and is refused.
    size_t at = item.rfind('@');
    if (at == std::string::npos || at == 0) return std::nullopt;
    auto character = KeyCharacter(item.substr(0, at));
    auto time = ParseSeconds(item.substr(at + 1));
    if (!character || !time) return std::nullopt;
    // Keys stay in the order they were written; nothing here sorts them by time.
    keys.push_back({*time, *character});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return keys;
}

// An empty host value counts as unset and gets the fallback, so a GUS without ULTRASND in the host
// environment yields "ULTRASND=240,3,3,5,5". The names must match those of SoundVariable, which
// decides what is looked up.
std::optional<std::string> SoundEnvironment(SoundCardKind kind, const char* hostValue) {
  const char* name = kind == SoundCardKind::kGus ? "ULTRASND" : "BLASTER";
  const char* fallback = kind == SoundCardKind::kGus ? "240,3,3,5,5" : "A220 I5 D1";
  if (kind == SoundCardKind::kNone) return std::nullopt;
  return std::string(name) + "=" + (hostValue && *hostValue ? hostValue : fallback);
}

namespace {

// One row a command-line option: its name, the value it takes, what it sets and
// what --help says of it. Parsing and the help text are both made from the table.
struct HostOption {
  const char* name;
  const char* value;        // the value's placeholder in --help; nullptr for a flag
  const char* help;         // lines after the first stand under it in the help column
  // A row fills either this or `set` and leaves the other null; ParseHostOptions tests this one
  // first and calls `set` without a further check.
  bool HostOptions::*flag;  // a flag's field
  // A value option: sets its field from the value, or says what is wrong.
  std::string (*set)(HostOptions& o, const std::string& value);
};

// A value that names one of a few choices: "--cpu must be 8086, 286, 386 or 486,
// not "x"" names them all when it is none of them.
template <typename Value, size_t count>
std::string SetChoice(const char* option, const std::pair<const char*, Value> (&choices)[count],
                      const std::string& value, Value& field) {
  // Collects the choices passed over so far, and is complete only when none matched, which is the
  // one case that uses it.
  std::string names;
  for (size_t i = 0; i < count; ++i) {
    if (value == choices[i].first) {
      field = choices[i].second;
      return {};
    }
    // The separator goes in front of each name: none before the first, " or " before the last, ",
    // " between, as in "8086, 286, 386 or 486".
    names += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(choices[i].first);
  }
  return std::string(option) + " must be " + names + ", not \"" + value + "\"";
}

std::string ParseClock(HostOptions& o, const std::string& value) {
  static constexpr std::pair<const char*, ClockKind> kClocks[] = {{"real", ClockKind::kReal},
                                                                  {"virtual", ClockKind::kVirtual}};
  // The field is an optional, which SetChoice cannot fill directly. It is assigned only on
  // success, so that "not given" stays distinct from a chosen clock.
  ClockKind clock{};
  std::string error = SetChoice("--clock", kClocks, value, clock);
  if (error.empty()) o.clock = clock;
  return error;
}

std::string ParseKeys(HostOptions& o, const std::string& value) {
  auto keys = ParseKeyScript(value);
  if (!keys) {
    return "--keys \"" + value +
           "\": expected KEY@SECONDS,... with KEY esc, enter, space or one character";
  }
  // Appends, so a repeated --keys adds to the earlier list instead of replacing it.
  o.keys.insert(o.keys.end(), keys->begin(), keys->end());
  return {};
}

std::string ParseCpu(HostOptions& o, const std::string& value) {
  static constexpr std::pair<const char*, CpuModel> kCpus[] = {{"8086", CpuModel::k8086},
                                                               {"286", CpuModel::k286},
                                                               {"386", CpuModel::k386},
                                                               {"486", CpuModel::k486}};
  return SetChoice("--cpu", kCpus, value, o.cpu);
}

std::string ParseDos(HostOptions& o, const std::string& value) {
  // The major version is in the high byte and the minor in the low byte, as a binary number: 6.22
  // is 0x06 and 0x16 (22), 2.11 is 0x02 and 0x0B (11). The text must match in full, so "3.0" is
  // refused.
  static constexpr std::pair<const char*, uint16_t> kVersions[] = {
      {"6.22", 0x0616}, {"3.00", 0x0300}, {"2.11", 0x020B}};
  return SetChoice("--dos", kVersions, value, o.dosVersion);
}

std::string ParseSound(HostOptions& o, const std::string& value) {
  static constexpr std::pair<const char*, SoundCardKind> kCards[] = {
      {"gus", SoundCardKind::kGus}, {"sb", SoundCardKind::kSb}, {"none", SoundCardKind::kNone}};
  return SetChoice("--sound", kCards, value, o.sound);
}

std::string ParseRecord(HostOptions& o, const std::string& value) {
  if (value.empty()) return "--record needs a file name";
  if (!RecordableName(value))
    return "--record \"" + value + "\": the name must end in .mp4, .mkv, .mov or .y4m";
  o.recordPath = value;
  return {};
}

std::string ParseRecordAudio(HostOptions& o, const std::string& value) {
  if (value.empty()) return "--record-audio needs a file name";
  if (!HasExtension(value, ".wav"))
    return "--record-audio \"" + value + "\": the name must end in .wav";
  o.recordAudioPath = value;
  return {};
}

std::string ParseTimeLimit(HostOptions& o, const std::string& value) {
  // A plain "0" is kept, since it means no limit. "0.0000000001" also parses as 0 but was meant as
  // a time, so it is turned into an error below.
  auto limit = ParseSeconds(value);
  // A limit too short to be a nanosecond is not "never".
  if (limit && *limit == 0 && NotZero(value)) limit.reset();
  if (!limit) return "--time-limit must be plain decimal seconds (0: never), not \"" + value + "\"";
  o.timeLimit = *limit;
  return {};
}

std::string ParseRecordSizeOption(HostOptions& o, const std::string& value) {
  auto size = ParseRecordSize(value);
  if (!size) {
    return "--record-size must be WIDTHxHEIGHT at 4:3 with even sides from 320x240 to "
           "3840x2880, not \"" +
           value + "\"";
  }
  o.recordSize = *size;
  return {};
}

std::string ParseStartAt(HostOptions& o, const std::string& value) {
  auto start = ParseSeconds(value);
  if (!start) return "--start-at must be plain decimal seconds, not \"" + value + "\"";
  o.startAt = *start;
  return {};
}

std::string ParseJobs(HostOptions& o, const std::string& value) {
  // 0 cannot be asked for: it is the field's default and stands for choosing by the number of
  // cores.
  auto jobs = ParseKb(value, 1, 256);
  if (!jobs) return "--jobs must be a number from 1 to 256, not \"" + value + "\"";
  o.jobs = int(*jobs);
  return {};
}

std::string ParsePreset(HostOptions& o, const std::string& value) {
  if (!IsEncoderPreset(value)) {
    return "--preset must be ultrafast, superfast, veryfast, faster, fast, medium, slow, slower "
           "or veryslow, not \"" +
           value + "\"";
  }
  o.preset = value;
  return {};
}

std::string ParseQuality(HostOptions& o, const std::string& value) {
  if (!IsEncoderQuality(value)) {
    return "--record-quality must be a number from 0 to 51 (lower is better) or lossless, not \"" +
           value + "\"";
  }
  o.quality = value;
  return {};
}

std::string ParseSegment(HostOptions& o, const std::string& value) {
  auto segment = ParseRecordSegment(value);
  if (!segment) return "--segment \"" + value + "\" is not START:END:THREADS:FILE";
  // Replaces the whole segment, pipe numbers included, which is why --segment-control has to come
  // after --segment.
  o.segment = *segment;
  return {};
}

std::string ParseSegmentControl(HostOptions& o, const std::string& value) {
  int requests = -1, reports = -1, used = 0;
  // %n does not count towards sscanf's result of 2; it records how much was read, and comparing
  // that with the length refuses trailing text such as "5:6x". Descriptors 0 to 2 are the standard
  // streams, so both numbers start at 3, and they must differ.
  if (!o.segment || std::sscanf(value.c_str(), "%d:%d%n", &requests, &reports, &used) != 2 ||
      size_t(used) != value.size() || requests < 3 || reports < 3 || requests == reports) {
    return "--segment-control \"" + value + "\" is not IN:OUT after --segment";
  }
  o.segment->requests = requests;
  o.segment->reports = reports;
  return {};
}

std::string ParseScale(HostOptions& o, const std::string& value) {
  auto scale = ParseWindowScale(value);
  if (!scale) return "--scale must be sharp, nearest or smooth, not \"" + value + "\"";
  o.scale = *scale;
  return {};
}

std::string ParseScreenshot(HostOptions& o, const std::string& value) {
  size_t eq = value.find('=');
  // Splits at the first '=', so the file name may contain more of them. Without any '=' the time
  // stays empty, and the test below stops there before it uses `eq` as a position.
  auto time = eq == std::string::npos ? std::nullopt : ParseSeconds(value.substr(0, eq));
  if (!time || eq + 1 >= value.size() || !HasExtension(value.substr(eq + 1), ".png"))
    return "--screenshot \"" + value + "\": expected SECONDS=FILE.png";
  o.screenshots.push_back({*time, value.substr(eq + 1)});
  return {};
}

// A file or folder name, which may not be empty.
std::string SetName(const std::string& value, const char* missing, std::string& field) {
  if (value.empty()) return missing;
  field = value;
  return {};
}

std::string SetKb(const char* option, uint32_t low, uint32_t high, const std::string& value,
                  uint32_t& field) {
  // The limits tested are the ones quoted in the message. The help rows repeat them as text and
  // need changing by hand.
  auto kb = ParseKb(value, low, high);
  if (!kb) {
    return std::string(option) + " must be a number of KB from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not \"" + value + "\"";
  }
  field = *kb;
  return {};
}

// The order of the rows is the order of the help text. A row without help text is still parsed but
// left out of the usage. The lambdas capture nothing, as they must to convert to the plain
// function pointer in `set`.
constexpr HostOption kOptions[] = {
    {"--dir", "FOLDER", "drive C: (default: the dist folder beside tovek)", nullptr,
     [](HostOptions& o, const std::string& value) {
       return SetName(value, "--dir needs a folder", o.dir);
     }},
    {"--program", "NAME", "program to run (default TOVEK.EXE)", nullptr,
     [](HostOptions& o, const std::string& value) {
       return SetName(value, "--program needs a program name", o.program);
     }},
    {"--clock", "real|virtual", "the machine's clock (window: real; otherwise virtual)", nullptr,
     ParseClock},
    {"--keys", "LIST",
     "keys typed at clock seconds, e.g. \"esc@12.5,x@3\"\n(esc, enter, space or one character)",
     nullptr, ParseKeys},
    {"--cpu", "8086|286|386|486", "processor (default 486)", nullptr, ParseCpu},
    {"--v86", nullptr, "run in virtual-8086 mode", &HostOptions::v86, nullptr},
    {"--dos", "6.22|3.00|2.11", "DOS version (default 6.22)", nullptr, ParseDos},
    {"--memory", "KB", "conventional memory, 64 to 640 (default 640)", nullptr,
     [](HostOptions& o, const std::string& value) {
       return SetKb("--memory", 64, 640, value, o.memoryKb);
     }},
    {"--xms", "KB", "free extended memory, 0 to 65535 (default 16384)", nullptr,
     [](HostOptions& o, const std::string& value) {
       return SetKb("--xms", 0, 65535, value, o.xmsKb);
     }},
    {"--sound", "gus|sb|none",
     "sound card; sets ULTRASND or BLASTER unless the host\nenvironment already does (default gus)",
     nullptr, ParseSound},
    {"--trace", "FILE", "log machine events as JSON lines", nullptr,
     [](HostOptions& o, const std::string& value) {
       return SetName(value, "--trace needs a file name", o.tracePath);
     }},
    {"--record", "FILE", "record to FILE (.mp4, .mkv, .mov with ffmpeg; .y4m + .wav)", nullptr,
     ParseRecord},
    {"--record-size", "WxH",
     "the recording's picture, 4:3, with --record (default\n960x720; the picture is scaled as "
     "--scale says)",
     nullptr, ParseRecordSizeOption},
    {"--preset", "NAME",
     "the encoder's speed against the file's size: ultrafast,\nsuperfast, veryfast (default), "
     "faster, fast, medium,\nslow, slower, veryslow",
     nullptr, ParsePreset},
    {"--record-quality", "Q",
     "the encoder's constant rate factor, 0 to 51 (default\n18; lower is better and larger), or "
     "lossless",
     nullptr, ParseQuality},
    {"--jobs", "N",
     "parts of the recording encoded at once (default: as\nmany as the cores, on a machine of "
     "more than two)",
     nullptr, ParseJobs},
    {"--record-audio", "FILE", "write the music to a WAV file", nullptr, ParseRecordAudio},
    {"--screenshot", "T=FILE", "save the screen shown at T seconds as PNG (repeatable)", nullptr,
     ParseScreenshot},
    {"--time-limit", "S",
     "stop the run after S seconds of machine time (0: never;\ndefault 1800 on the virtual clock, "
     "never on the real one)",
     nullptr, ParseTimeLimit},
    {"--scale", "sharp|nearest|smooth",
     "how the window scales the picture: whole\nfactors then smoothing for the rest (default), "
     "blocky\nall the way, or smoothed all the way",
     nullptr, ParseScale},
    {"--stats", nullptr,
     "at the end, how many refreshes the window showed,\nrepeated (nothing changed) and dropped; "
     "the recorder's\nframes and repeats; headless, the refreshes and times",
     &HostOptions::stats, nullptr},
    {"--start-at", "S",
     "play the run ahead silently to S seconds of machine\ntime, then show or record it from there",
     nullptr, ParseStartAt},
    {"--turbo", nullptr,
     "lift the video memory bandwidth limit (real clock only;\nthe window then takes no seeks)",
     &HostOptions::turbo, nullptr},
    {"--no-screen", nullptr, "do not print the final text screen on exit", &HostOptions::noScreen,
     nullptr},
    {"--headless", nullptr, "no window and no recording (virtual clock)", &HostOptions::headless,
     nullptr},
    {"--help", nullptr, "this text", &HostOptions::help, nullptr},
    // The runs that a parallel recording starts for its parts; not for users.
    {"--segment", "START:END:THREADS:FILE", nullptr, nullptr, ParseSegment},
    {"--segment-control", "IN:OUT", nullptr, nullptr, ParseSegmentControl},
    {"--split-parts", nullptr, nullptr, &HostOptions::splitParts, nullptr},
};

// Names match in full, without abbreviations. The pointer refers to the static table, so it stays
// valid; null means there is no such option.
const HostOption* FindOption(const std::string& name) {
  for (const HostOption& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// "  --name VALUE" in a column of its own, then the help, its further lines
// standing under its first.
std::string OptionHelp(const HostOption& option) {
  constexpr size_t kHelpColumn = 23;
  std::string line = std::string("  ") + option.name;
  if (option.value) line += std::string(" ") + option.value;
  // At least two spaces separate the option from its help. "  --dir FOLDER" is 14 characters and
  // gets 9 spaces to reach column 23; "  --clock real|virtual" is 22, too long to leave two, so
  // its help starts one column late.
  line += line.size() < kHelpColumn - 1 ? std::string(kHelpColumn - line.size(), ' ') : "  ";
  // Reads `help` without a null test; HostUsage passes only rows that have one.
  for (const char* c = option.help; *c; ++c) {
    line += *c;
    if (*c == '\n') line += std::string(kHelpColumn, ' ');
  }
  return line + "\n";
}

}  // namespace

// Stops at the first error, and the options set up to then are returned beside the message, so a
// caller has to look at `error` first. A single-valued option given twice keeps the last value.
// --help is only a flag here: the arguments after it are still checked.
ParsedOptions ParseHostOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  HostOptions& o = parsed.options;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  // Remembers which options were named, since a field holding its default cannot tell. The
  // --record-size check waits until the loop is over, so it may stand before or after --record.
  std::set<std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i] == "-h" ? "--help" : args[i];
    if (arg == "--") {
      // Each word gets a space in front: "-- a b" gives " a b", the leading space being part of
      // the tail. Nothing after "--" is read as an option.
      for (size_t j = i + 1; j < args.size(); ++j) o.tail += " " + args[j];
      break;
    }
    std::string value;
    bool inlineValue = false;
    // Cuts at the first '=', so "--screenshot=5=a.png" gives the name "--screenshot" and the value
    // "5=a.png". An empty value as in "--dir=" still counts as given, and the setter judges it.
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    const HostOption* option = FindOption(arg);
    // Quotes the argument as it was typed, because `arg` may have lost its "=value" by now.
    if (!option) return fail("unknown option \"" + args[i] + "\"");
    given.insert(option->name);
    if (option->flag) {
      if (inlineValue) return fail(arg + " takes no value");
      o.*option->flag = true;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) return fail(arg + " needs a value");
      // The next argument is taken whatever it looks like, so "--dir --stats" names a folder
      // "--stats". Advancing `i` keeps it from being read again as an option.
      value = args[++i];
    }
    if (std::string error = option->set(o, value); !error.empty()) return fail(error);
  }
  // Only a recording has a size: the window's follows the window.
  if (given.contains("--record-size") && o.recordPath.empty())
    return fail("--record-size needs --record FILE");
  return parsed;
}

std::optional<RecordSegment> ParseRecordSegment(const std::string& text) {
  // Nanoseconds, so that the times are the refreshes' own.
  RecordSegment segment;
  // `used` starts at 0 so that a missing colon after the thread count shows: sscanf still returns
  // 3 then, but never reaches %n.
  long long start = 0, end = 0;
  int threads = 0, used = 0;
  // An empty file name is refused by used >= size. `end` may equal `start`, since both ends belong
  // to the part.
  if (std::sscanf(text.c_str(), "%lld:%lld:%d:%n", &start, &end, &threads, &used) != 3 ||
      used == 0 || size_t(used) >= text.size() || start < 0 || end < start || threads < 1) {
    return std::nullopt;
  }
  segment.start = start;
  segment.end = end;
  segment.threads = threads;
  // The rest of the text is the name, colons included: in "0:5000:2:a.mkv" nine characters are
  // used and "a.mkv" remains.
  segment.path = text.substr(size_t(used));
  return segment;
}

std::string HostUsage() {
  std::string usage = R"(usage: tovek [options] [-- command tail]

Runs a DOS program (the demo's launcher by default) on tovek's virtual PC with
the distribution folder as drive C:, and ends with the program's exit code.
Shows it in a window where a display works, else records it to tovek.mp4.

)";
  // Options come from the table, so a new row with help text appears here by itself; the prose
  // before and after is fixed text.
  for (const HostOption& option : kOptions)
    if (option.help) usage += OptionHelp(option);
  return usage + R"(
The words after -- reach the program as its command tail.
In the window: Space pause, Left/Right 5 s back/forward, PageUp/PageDown (or
[ and ]) the previous/next timeline entry, Home the start, . one refresh when
paused, Tab the overlay; Alt+Enter or F11 fullscreen, F12 a screenshot.
Each output file grows under a hidden name beside its own and takes its name
only when complete; two outputs on one file, an output inside drive C:, or a
folder or device at an output's name is a bad command line (a FIFO is fine).
Exit status: the program's exit code; 1 when a file could not be written;
2 for a bad command line; 70 for a machine fault;
124 when the time limit stopped the run;
127 when the program cannot be started; 130 when the window is closed or the
run is interrupted (128 + the signal for other signals).
)";
}

// For no card this still answers "BLASTER". That does no harm in MachineConfigFrom, because
// SoundEnvironment returns nothing for kNone whatever value it is handed.
const char* SoundVariable(SoundCardKind card) {
  return card == SoundCardKind::kGus ? "ULTRASND" : "BLASTER";
}

// The folder and the clock are separate parameters because the options may leave both open (an
// empty `dir`, an unset `clock`); the caller settles them first, and o.dir and o.clock are not
// read here.
MachineConfig MachineConfigFrom(const HostOptions& o, const std::string& dir, ClockKind clock) {
  MachineConfig config;
  config.driveC = dir;
  config.clock = clock;
  config.cpu = o.cpu;
  config.v86 = o.v86;
  config.dosVersion = o.dosVersion;
  config.memoryKb = o.memoryKb;
  config.xmsKb = o.xmsKb;
  config.sound = o.sound;
  config.turbo = o.turbo;
  config.keys = o.keys;
  // std::getenv may return null, which SoundEnvironment accepts and answers with its default
  // setting.
  if (auto entry = SoundEnvironment(o.sound, std::getenv(SoundVariable(o.sound)))) {
    config.environment.push_back(*entry);
  }
  return config;
}

}  // namespace tovek
