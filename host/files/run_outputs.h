// Every file a run writes (the recording, the music, the trace, the
// screenshots), ended together: completed and named when the run ends as it
// should, removed when it fails, is stopped or never starts.
#pragma once

#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/files/screenshots.h"
#include "host/files/wav_output.h"
#include "host/recorder/recording.h"
#include "machine/trace.h"

namespace tovek {

class RunOutputs {
 public:
  // Each may be null (not asked for); they stay the caller's.
  RunOutputs(Recording* recorder, WavOutput* audio, Screenshots* screenshots)
      : recorder_(recorder), audio_(audio), screenshots_(screenshots) {}
  ~RunOutputs() { Abandon(); }
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // The machine's trace goes to `path` (under its part name).
  bool OpenTrace(Trace& trace, const std::string& path, std::string& error);
  // The run starts again on a new machine (a seek back in the player): the
  // trace, whose machine is gone, starts again in the same part file.
  void ReopenTrace(Trace& trace);
  // Whether any file is being made.
  bool any() const { return recorder_ || audio_ || trace_; }
  // A write has failed during the run: nothing more can be complete.
  bool failed() const;
  // The run is over: each file is completed and named; what could not be is
  // said in `errors` and left out. `end` is the machine time of the end. A
  // signal meanwhile leaves the files not yet named out too.
  void Complete(Nanos end, std::vector<std::string>& errors);
  // A write failed: why, in `errors`; nothing is kept.
  void Fail(Nanos end, std::vector<std::string>& errors);
  // Nothing is kept.
  void Abandon();

 private:
  std::string TraceFailure(int error) const;

  Recording* recorder_;
  WavOutput* audio_;
  Screenshots* screenshots_;
  Trace* trace_ = nullptr;
  OutputFile traceFile_;
};

}  // namespace tovek
