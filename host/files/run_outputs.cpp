/*
 * Ends the outputs of a run together, by one of three ways: Complete, Fail or Abandon. A non-null
 * pointer marks an output still to be ended, and it is cleared once that is done, so the Abandon
 * in the destructor does not touch completed files. The trace differs from the others in that its
 * part file is owned here, while the Trace object belongs to the machine.
 */
#include "host/files/run_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/stop_on_signal.h"

namespace tovek {

bool RunOutputs::OpenTrace(Trace& trace, const std::string& path, std::string& error) {
  if (!traceFile_.Create(path, error)) return false;
  if (!trace.Open(traceFile_.writingPath())) {
    error = "cannot write the trace " + path + ": " + std::strerror(errno);
    traceFile_.Abandon();
    return false;
  }
  // Set only when both the part file and the trace are open, since the other methods take a
  // non-null trace_ to mean just that.
  trace_ = &trace;
  return true;
}

// Does nothing when no trace was asked for or an earlier reopening failed. A failure here gives up
// the trace alone: with trace_ null, failed() no longer looks at it and the run goes on.
void RunOutputs::ReopenTrace(Trace& trace) {
  if (!trace_) return;
  trace_ = &trace;
  if (!trace.Open(traceFile_.writingPath())) {
    std::fprintf(stderr, "tovek: the trace %s could not be written again: %s\n",
                 traceFile_.path().c_str(), std::strerror(errno));
    trace_ = nullptr;
    traceFile_.Abandon();
  }
}

std::string RunOutputs::TraceFailure(int error) const {
  return "the trace " + traceFile_.path() + " could not be written: " + std::strerror(error);
}

bool RunOutputs::failed() const {
  return (recorder_ && recorder_->failed()) || (audio_ && audio_->failed()) ||
         (screenshots_ && screenshots_->failed()) || (trace_ && trace_->writeError() != 0);
}

void RunOutputs::Complete(Nanos end, std::vector<std::string>& errors) {
  if (screenshots_) screenshots_->Finish(end, errors);
  // Interrupted while the files are completed: the rest is not kept.
  if (StopSignal() != 0) return Abandon();
  if (trace_) {
    std::string error;
    // The trace must be closed before the rename, so that a late write error keeps the file from
    // getting its final name.
    if (trace_->Close(error)) {
      if (!traceFile_.Commit(error)) errors.push_back(error);
    } else {
      errors.push_back("the trace " + traceFile_.path() + " could not be written: " + error);
      traceFile_.Abandon();
    }
    trace_ = nullptr;
  }
  // Asked again because closing the trace takes time; after a signal the recorder is left for the
  // Abandon below.
  if (recorder_ && StopSignal() == 0) {
    std::string error;
    if (!recorder_->Finish(end, error)) errors.push_back(error);
    recorder_ = nullptr;
  }
  if (StopSignal() != 0) return Abandon();
  if (audio_) {
    std::string error;
    if (!audio_->Complete(error)) errors.push_back(error);
    audio_ = nullptr;
  }
}

void RunOutputs::Fail(Nanos end, std::vector<std::string>& errors) {
  if (screenshots_)
    errors.insert(errors.end(), screenshots_->failures().begin(), screenshots_->failures().end());
  // The reasons are collected before Abandon, which closes the trace and drops the pointers they
  // are read from.
  if (trace_ && trace_->writeError() != 0) errors.push_back(TraceFailure(trace_->writeError()));
  std::string error;
  // A recording that failed says how as it is finished (an encoder that
  // ended, a disk that is full); it then leaves nothing.
  if (recorder_ && recorder_->failed() && !recorder_->Finish(end, error)) errors.push_back(error);
  if (audio_ && audio_->failed()) errors.push_back(audio_->failure());
  Abandon();
}

// May be called repeatedly. Screenshots are not touched: each one was committed by itself when it
// was saved.
void RunOutputs::Abandon() {
  if (trace_) {
    std::string ignored;
    trace_->Close(ignored);
    trace_ = nullptr;
  }
  traceFile_.Abandon();
  if (recorder_) recorder_->Abandon();
  recorder_ = nullptr;
  if (audio_) audio_->Abandon();
  audio_ = nullptr;
}

}  // namespace tovek
