// --screenshot T=FILE.png: the refresh on screen at machine time T, saved as a
// PNG (mode 13h at 320 x 200 with the DAC colours; text at 640 x 400).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/console_font.h"
#include "host/frame_image.h"
#include "host/host_options.h"
#include "machine/frontend.h"

namespace tovek {

class Screenshots final : public Frontend {
 public:
  Screenshots(std::vector<ScheduledScreenshot> shots, const ConsoleFont* font);
  void Refresh(const VideoFrame& frame) override;
  // Saves what is still due from the last refresh (the run ended before T).
  // Returns false when a file could not be written; `errors` says which.
  bool Finish(std::vector<std::string>& errors);
  bool pending() const { return next_ < shots_.size(); }

 private:
  void Save(const ScheduledScreenshot& shot, const VideoFrame& frame);

  std::vector<ScheduledScreenshot> shots_;
  size_t next_ = 0;
  const ConsoleFont* font_;
  std::optional<VideoFrame> shown_;
  std::vector<std::string> errors_;
};

// The picture a screenshot of `frame` holds.
RgbImage ScreenshotImage(const VideoFrame& frame, const ConsoleFont* font);

}  // namespace tovek
