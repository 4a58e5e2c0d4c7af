#include "host/host_options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/video_codec.h"

namespace tovek {
namespace {

// Plain decimal seconds ("12", "12.5", ".5"), read exactly to the nanosecond:
// no sign, exponent or hexadecimal, at most a million seconds. Digits past the
// ninth decimal round to the nearest nanosecond.
std::optional<Nanos> ParseSeconds(const std::string& text) {
  constexpr Nanos kMostSeconds = 1'000'000;
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  auto digits = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(uint8_t(c)); });
  };
  if (!digits(whole) || !digits(fraction) || whole.size() > 7) return std::nullopt;
  Nanos seconds = whole.empty() ? 0 : std::stoll(whole);
  Nanos nanos = 0;
  for (size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  if (fraction.size() > 9 && fraction[9] >= '5') ++nanos;
  Nanos total = seconds * kNanosPerSecond + nanos;
  if (total > kMostSeconds * kNanosPerSecond) return std::nullopt;
  return total;
}

// Whether the plain decimal `text` names more than no time at all.
bool NotZero(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::optional<uint32_t> ParseKb(const std::string& text, uint32_t low, uint32_t high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(uint8_t(c))) return std::nullopt;
  unsigned long value = std::stoul(text);
  if (value < low || value > high) return std::nullopt;
  return uint32_t(value);
}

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
  return HasExtension(path, ".mp4") || HasExtension(path, ".mkv") || HasExtension(path, ".mov") ||
         HasExtension(path, ".y4m");
}

}  // namespace

bool HasExtension(const std::string& path, const char* extension) {
  std::string actual = std::filesystem::path(path).extension().string();
  for (char& c : actual) c = char(std::tolower(uint8_t(c)));
  return actual == extension;
}

std::optional<std::vector<ScriptedKey>> ParseKeyScript(const std::string& text) {
  std::vector<ScriptedKey> keys;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    // A lone "," names the comma key: "a@1,,@2" types 'a' then ','.
    if (comma == start && start + 1 < text.size() && text[start + 1] == '@') {
      comma = text.find(',', start + 1);
    }
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    size_t at = item.rfind('@');
    if (at == std::string::npos || at == 0) return std::nullopt;
    auto character = KeyCharacter(item.substr(0, at));
    auto time = ParseSeconds(item.substr(at + 1));
    if (!character || !time) return std::nullopt;
    keys.push_back({*time, *character});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return keys;
}

std::optional<std::string> SoundEnvironment(SoundCardKind kind, const char* hostValue) {
  const char* name = kind == SoundCardKind::kGus ? "ULTRASND" : "BLASTER";
  const char* fallback = kind == SoundCardKind::kGus ? "240,3,3,5,5" : "A220 I5 D1";
  if (kind == SoundCardKind::kNone) return std::nullopt;
  return std::string(name) + "=" + (hostValue && *hostValue ? hostValue : fallback);
}

ParsedOptions ParseHostOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  HostOptions& o = parsed.options;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      for (size_t j = i + 1; j < args.size(); ++j) o.tail += " " + args[j];
      break;
    }
    std::string value;
    bool inlineValue = false;
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    auto flag = [&](bool& target) {
      if (inlineValue) return false;
      target = true;
      return true;
    };
    auto needValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };

    if (arg == "--help" || arg == "-h") {
      if (!flag(o.help)) return fail(arg + " takes no value");
    } else if (arg == "--v86") {
      if (!flag(o.v86)) return fail(arg + " takes no value");
    } else if (arg == "--turbo") {
      if (!flag(o.turbo)) return fail(arg + " takes no value");
    } else if (arg == "--no-screen") {
      if (!flag(o.noScreen)) return fail(arg + " takes no value");
    } else if (arg == "--headless") {
      if (!flag(o.headless)) return fail(arg + " takes no value");
    } else if (arg == "--stats") {
      if (!flag(o.stats)) return fail(arg + " takes no value");
    } else if (arg == "--dir" || arg == "--program" || arg == "--clock" || arg == "--keys" ||
               arg == "--cpu" || arg == "--dos" || arg == "--memory" || arg == "--xms" ||
               arg == "--sound" || arg == "--trace" || arg == "--record" ||
               arg == "--record-audio" || arg == "--screenshot" || arg == "--time-limit" ||
               arg == "--scale" || arg == "--record-size" || arg == "--start-at" ||
               arg == "--jobs" || arg == "--preset" || arg == "--record-quality" ||
               arg == "--segment") {
      if (!needValue()) return fail(arg + " needs a value");
      if (arg == "--dir") {
        if (value.empty()) return fail("--dir needs a folder");
        o.dir = value;
      } else if (arg == "--program") {
        if (value.empty()) return fail("--program needs a program name");
        o.program = value;
      } else if (arg == "--clock") {
        if (value == "real") {
          o.clock = ClockKind::kReal;
        } else if (value == "virtual") {
          o.clock = ClockKind::kVirtual;
        } else {
          return fail("--clock must be real or virtual, not \"" + value + "\"");
        }
      } else if (arg == "--keys") {
        auto keys = ParseKeyScript(value);
        if (!keys) {
          return fail("--keys \"" + value +
                      "\": expected KEY@SECONDS,... with KEY esc, enter, space or one character");
        }
        o.keys.insert(o.keys.end(), keys->begin(), keys->end());
      } else if (arg == "--cpu") {
        if (value == "8086") {
          o.cpu = CpuModel::k8086;
        } else if (value == "286") {
          o.cpu = CpuModel::k286;
        } else if (value == "386") {
          o.cpu = CpuModel::k386;
        } else if (value == "486") {
          o.cpu = CpuModel::k486;
        } else {
          return fail("--cpu must be 8086, 286, 386 or 486, not \"" + value + "\"");
        }
      } else if (arg == "--dos") {
        if (value == "6.22") {
          o.dosVersion = 0x0616;
        } else if (value == "3.00") {
          o.dosVersion = 0x0300;
        } else if (value == "2.11") {
          o.dosVersion = 0x020B;
        } else {
          return fail("--dos must be 6.22, 3.00 or 2.11, not \"" + value + "\"");
        }
      } else if (arg == "--memory") {
        auto kb = ParseKb(value, 64, 640);
        if (!kb)
          return fail("--memory must be a number of KB from 64 to 640, not \"" + value + "\"");
        o.memoryKb = *kb;
      } else if (arg == "--xms") {
        auto kb = ParseKb(value, 0, 65535);
        if (!kb) return fail("--xms must be a number of KB from 0 to 65535, not \"" + value + "\"");
        o.xmsKb = *kb;
      } else if (arg == "--sound") {
        if (value == "gus") {
          o.sound = SoundCardKind::kGus;
        } else if (value == "sb") {
          o.sound = SoundCardKind::kSb;
        } else if (value == "none") {
          o.sound = SoundCardKind::kNone;
        } else {
          return fail("--sound must be gus, sb or none, not \"" + value + "\"");
        }
      } else if (arg == "--trace") {
        if (value.empty()) return fail("--trace needs a file name");
        o.tracePath = value;
      } else if (arg == "--record") {
        if (value.empty()) return fail("--record needs a file name");
        if (!RecordableName(value)) {
          return fail("--record \"" + value + "\": the name must end in .mp4, .mkv, .mov or .y4m");
        }
        o.recordPath = value;
      } else if (arg == "--record-audio") {
        if (value.empty()) return fail("--record-audio needs a file name");
        if (!HasExtension(value, ".wav"))
          return fail("--record-audio \"" + value + "\": the name must end in .wav");
        o.recordAudioPath = value;
      } else if (arg == "--time-limit") {
        auto limit = ParseSeconds(value);
        // A limit too short to be a nanosecond is not "never".
        if (limit && *limit == 0 && NotZero(value)) limit.reset();
        if (!limit) {
          return fail("--time-limit must be plain decimal seconds (0: never), not \"" + value +
                      "\"");
        }
        o.timeLimit = *limit;
      } else if (arg == "--record-size") {
        auto size = ParseRecordSize(value);
        if (!size) {
          return fail(
              "--record-size must be WIDTHxHEIGHT at 4:3 with even sides from 320x240 to "
              "3840x2880, not \"" +
              value + "\"");
        }
        o.recordSize = *size;
      } else if (arg == "--start-at") {
        auto start = ParseSeconds(value);
        if (!start) return fail("--start-at must be plain decimal seconds, not \"" + value + "\"");
        o.startAt = *start;
      } else if (arg == "--jobs") {
        auto jobs = ParseKb(value, 1, 256);
        if (!jobs) return fail("--jobs must be a number from 1 to 256, not \"" + value + "\"");
        o.jobs = int(*jobs);
      } else if (arg == "--preset") {
        if (!IsEncoderPreset(value)) {
          return fail(
              "--preset must be ultrafast, superfast, veryfast, faster, fast, medium, "
              "slow, slower or veryslow, not \"" +
              value + "\"");
        }
        o.preset = value;
      } else if (arg == "--record-quality") {
        if (!IsEncoderQuality(value)) {
          return fail(
              "--record-quality must be a number from 0 to 51 (lower is better) or "
              "lossless, not \"" +
              value + "\"");
        }
        o.quality = value;
      } else if (arg == "--segment") {
        auto segment = ParseRecordSegment(value);
        if (!segment) return fail("--segment \"" + value + "\" is not START:END:THREADS:FILE");
        o.segment = *segment;
      } else if (arg == "--scale") {
        auto scale = ParseWindowScale(value);
        if (!scale) return fail("--scale must be sharp, nearest or smooth, not \"" + value + "\"");
        o.scale = *scale;
      } else if (arg == "--screenshot") {
        size_t eq = value.find('=');
        auto time = eq == std::string::npos ? std::nullopt : ParseSeconds(value.substr(0, eq));
        if (!time || eq + 1 >= value.size() || !HasExtension(value.substr(eq + 1), ".png")) {
          return fail("--screenshot \"" + value + "\": expected SECONDS=FILE.png");
        }
        o.screenshots.push_back({*time, value.substr(eq + 1)});
      }
    } else {
      return fail("unknown option \"" + args[i] + "\"");
    }
  }
  return parsed;
}

std::optional<RecordSegment> ParseRecordSegment(const std::string& text) {
  // Nanoseconds, so that the times are the refreshes' own.
  RecordSegment segment;
  long long start = 0, end = 0;
  int threads = 0, used = 0;
  if (std::sscanf(text.c_str(), "%lld:%lld:%d:%n", &start, &end, &threads, &used) != 3 ||
      used == 0 || size_t(used) >= text.size() || start < 0 || end < start || threads < 1) {
    return std::nullopt;
  }
  segment.start = start;
  segment.end = end;
  segment.threads = threads;
  segment.path = text.substr(size_t(used));
  return segment;
}

std::string CheckOutputFolders(const HostOptions& o, const std::string& recordPath) {
  std::vector<std::pair<std::string, std::string>> outputs = {
      {"--trace", o.tracePath}, {"--record", recordPath}, {"--record-audio", o.recordAudioPath}};
  for (const ScheduledScreenshot& shot : o.screenshots)
    outputs.push_back({"--screenshot", shot.path});
  for (const auto& [option, path] : outputs) {
    if (path.empty()) continue;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      // Written over in place (a file, or a device such as /dev/null).
      if (access(path.c_str(), W_OK) != 0) return option + " " + path + ": cannot be written";
      continue;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ec))
      return option + " " + path + ": there is no folder " + folder.string();
    if (access(folder.c_str(), W_OK) != 0)
      return option + " " + path + ": the folder " + folder.string() + " cannot be written in";
  }
  return {};
}

std::string HostUsage() {
  return R"(usage: tovek [options] [-- command tail]

Runs a DOS program (the demo's launcher by default) on tovek's virtual PC with
the distribution folder as drive C:, and ends with the program's exit code.
Shows it in a window where a display works, else records it to tovek.mp4.

  --dir FOLDER         drive C: (default: the dist folder beside tovek)
  --program NAME       program to run (default TOVEK.EXE)
  --clock real|virtual the machine's clock (window: real; otherwise virtual)
  --keys LIST          keys typed at clock seconds, e.g. "esc@12.5,x@3"
                       (esc, enter, space or one character)
  --cpu 8086|286|386|486   processor (default 486)
  --v86                run in virtual-8086 mode
  --dos 6.22|3.00|2.11 DOS version (default 6.22)
  --memory KB          conventional memory, 64 to 640 (default 640)
  --xms KB             free extended memory, 0 to 65535 (default 16384)
  --sound gus|sb|none  sound card; sets ULTRASND or BLASTER unless the host
                       environment already does (default gus)
  --trace FILE         log machine events as JSON lines
  --record FILE        record to FILE (.mp4, .mkv, .mov with ffmpeg; .y4m + .wav)
  --record-size WxH    the recording's picture, 4:3 (default 960x720; the
                       picture is scaled as --scale says)
  --preset NAME        the encoder's speed against the file's size: ultrafast,
                       superfast, veryfast (default), faster, fast, medium,
                       slow, slower, veryslow
  --record-quality Q   the encoder's constant rate factor, 0 to 51 (default
                       18; lower is better and larger), or lossless
  --jobs N             parts of the recording encoded at once (default: as
                       many as the cores, on a machine of more than two)
  --record-audio FILE  write the music to a WAV file
  --screenshot T=FILE  save the screen shown at T seconds as PNG (repeatable)
  --time-limit S       stop the run after S seconds of machine time (0: never;
                       default 1800 on the virtual clock, never on the real one)
  --scale sharp|nearest|smooth  how the window scales the picture: whole
                       factors then smoothing for the rest (default), blocky
                       all the way, or smoothed all the way
  --stats              at the end, how many refreshes the window showed,
                       repeated (nothing changed) and dropped; the recorder's
                       frames and repeats
  --start-at S         play the run ahead silently to S seconds of machine
                       time, then show or record it from there
  --turbo              lift the video memory bandwidth limit
  --no-screen          do not print the final text screen on exit
  --headless           no window and no recording (virtual clock)
  --help               this text

The words after -- reach the program as its command tail.
Exit status: the program's exit code; 2 for a bad command line; 70 for a
machine fault; 124 when the time limit stopped the run;
127 when the program cannot be started; 130 when the window is closed or the
run is interrupted.
)";
}

}  // namespace tovek
