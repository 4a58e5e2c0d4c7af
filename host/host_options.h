// The command line of `tovek`: what to run, on which virtual PC, and how to show
// it. Parsing never exits; it returns the options or a message for the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/recorder/record_size.h"
#include "host/window/window_scale.h"
#include "machine/machine_config.h"

namespace tovek {

struct ScheduledScreenshot {
  Nanos time;
  std::string path;
};

// One part of a parallel recording, made by a run of its own: the refreshes
// from machine time `start` to `end`, both included, into `path`, by an
// encoder of `threads` threads.
struct RecordSegment {
  Nanos start = 0, end = 0;
  int threads = 1;
  std::string path;
  // The pipes on which the run that made the part may ask it to end earlier,
  // and hears how far it has come; -1 for none.
  int requests = -1, reports = -1;
};

struct HostOptions {
  std::string dir;  // empty: the dist folder beside the executable
  std::string program = "TOVEK.EXE";
  std::string tail;  // as typed after the program's name, with its leading space
  std::optional<ClockKind> clock;
  std::vector<ScriptedKey> keys;
  CpuModel cpu = CpuModel::k486;
  bool v86 = false;
  uint16_t dosVersion = 0x0616;
  uint32_t memoryKb = 640;
  uint32_t xmsKb = 16384;
  SoundCardKind sound = SoundCardKind::kGus;
  std::string tracePath;
  std::string recordPath;
  std::string recordAudioPath;
  std::vector<ScheduledScreenshot> screenshots;
  // Machine time after which the run is stopped; 0 for none. Unset: a limit for
  // runs on the virtual clock (nobody watches them), none on the real clock.
  std::optional<Nanos> timeLimit;
  // Machine time up to which the run is played ahead silently on the virtual
  // clock before the window or the recording take it over; 0 for none.
  Nanos startAt = 0;
  WindowScale scale = WindowScale::kSharp;
  RecordSize recordSize;
  // Parts of a recording encoded at once; 0: as many as the cores.
  int jobs = 0;
  // The encoder's trade of speed against size (x264's preset) and its
  // quality: a constant rate factor, or "lossless".
  std::string preset = "veryfast";
  std::string quality = "18";
  // Set only in the runs that a parallel recording starts for its parts.
  std::optional<RecordSegment> segment;
  // Each part split in two as soon as it starts (the tests' way to have the
  // split happen every time).
  bool splitParts = false;
  bool stats = false;
  bool turbo = false;
  bool noScreen = false;
  bool headless = false;
  bool help = false;
};

struct ParsedOptions {
  HostOptions options;
  std::string error;  // empty when the command line is good
};

ParsedOptions ParseHostOptions(const std::vector<std::string>& args);
// "START:END:THREADS:FILE", the times in nanoseconds: the value of --segment.
std::optional<RecordSegment> ParseRecordSegment(const std::string& text);
// "esc@12.5,x@3": characters typed at clock seconds.
std::optional<std::vector<ScriptedKey>> ParseKeyScript(const std::string& text);
std::string HostUsage();

// Whether the file name ends in `extension` (".png"), in any case.
bool HasExtension(const std::string& path, const char* extension);

// The DOS environment variable that announces the sound card ("NAME=value"),
// or nothing for no card. A value set in the host's environment wins.
std::optional<std::string> SoundEnvironment(SoundCardKind kind, const char* hostValue);

// The machine the options describe, with `dir` as drive C:; the sound card's
// variable is taken from the host's environment when it is set there.
// The variable that announces `card` in the DOS environment.
const char* SoundVariable(SoundCardKind card);
MachineConfig MachineConfigFrom(const HostOptions& o, const std::string& dir, ClockKind clock);

}  // namespace tovek
