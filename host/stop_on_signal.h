// Ctrl+C or a termination request during a recording: the machine powers off at
// its next refresh, so the recorder can remove its temporary files instead of
// the process dying with them on disk.
#pragma once

#include "machine/frontend.h"

namespace tovek {

class StopOnSignal final : public Frontend {
 public:
  // Installs the SIGINT and SIGTERM handlers.
  StopOnSignal();
  void Refresh(const VideoFrame&) override {}
  // Throws PowerOff{128 + signal} once a signal has arrived.
  void ServiceHost(Keyboard& keyboard) override;
  // The signal that arrived, or 0: for waits outside the machine's run.
  static int Received();
};

}  // namespace tovek
