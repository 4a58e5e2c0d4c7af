// The files a run will write, checked before a run that may be long: each in
// a folder that exists and can be written in, none a folder or a device, none
// inside drive C: (the programs' own files), and no two of them the same file.
#pragma once

#include <string>
#include <vector>

#include "host/host_options.h"

namespace tovek {

struct PlannedOutput {
  std::string path;
  // For the user: "--trace run.json", "the sound of --record run.y4m (run.wav)".
  std::string named;
};

// Every file the options write; `recording` lists what the recording writes
// (its video, and its sound beside a Y4M video).
std::vector<PlannedOutput> PlannedOutputs(const HostOptions& options,
                                          const std::vector<PlannedOutput>& recording);

// Empty, or what is wrong with the outputs, for the user. `driveC` is the
// distribution folder.
std::string CheckOutputs(const std::vector<PlannedOutput>& outputs, const std::string& driveC);

}  // namespace tovek
