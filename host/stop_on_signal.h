// A signal during a run that writes files: the machine powers off at its next
// refresh, so the outputs can be removed in order instead of the process dying
// with them half-written. A second signal, or one that comes while the run
// cannot stop in order, ends the process at once: the part files are removed
// and the encoder killed from the handler itself. A crash removes them too.
#pragma once

#include "machine/frontend.h"

namespace tovek {

class StopOnSignal final : public Frontend {
 public:
  // Installs the handlers of every signal that ends a process.
  StopOnSignal();
  void Refresh(const VideoFrame&) override {}
  bool LooksAtPicture() const override { return false; }
  // Throws PowerOff{128 + signal} once a signal has arrived.
  void ServiceHost(Keyboard& keyboard) override;
  // The signal that arrived, or 0: for waits outside the machine's run.
  static int Received();
};

// The signal that asked the run to stop, or 0. What waits on a helper or a
// pipe looks at it, so that nothing holds up the end.
int StopSignal();

}  // namespace tovek
