// --screenshot T=FILE.png: the refresh on screen at machine time T, saved as a
// PNG (mode 13h at 320 x 200 with the DAC colours; text at 640 x 400).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/video/console_font.h"
#include "host/video/frame_image.h"
#include "machine/frontend.h"

namespace tovek {

class Screenshots final : public Frontend {
 public:
  Screenshots(std::vector<ScheduledScreenshot> shots, const ConsoleFont* font);
  void Refresh(const VideoFrame& frame) override;
  // Only while a shot is still to be taken.
  bool LooksAtPicture() const override { return pending(); }
  // Saves what is still due by `end`, the machine time the run ended at, from
  // the last refresh; a shot due after the end is an error, since nothing was
  // on screen then. Returns false when a shot is missing or a file could not be
  // written; `errors` says which.
  bool Finish(Nanos end, std::vector<std::string>& errors);
  bool pending() const { return next_ < shots_.size(); }
  // Shots that could not be written, and why.
  bool failed() const { return !errors_.empty(); }
  const std::vector<std::string>& failures() const { return errors_; }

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
