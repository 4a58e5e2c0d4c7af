// The page's picture: every refresh goes through the frame pipeline and, when
// it shows something new, to the page as RGB (320 x 200 in mode 13h, the
// 640 x 400 text screen drawn with the console font), where the next animation
// frame draws the latest one. The worker posts a new picture at most once per
// refresh of a display, so a run on the virtual clock is not held up by it.
// It also brings the page's keys to the machine, stops it when the page asks,
// and saves screenshots (F12) as the window does, handing the file's bytes to
// the page.
#pragma once

#include <optional>

#include "host/video/frame_image.h"
#include "host/video/frame_pipeline.h"
#include "machine/frontend.h"

namespace tovek {

class WebScreen final : public Frontend {
 public:
  explicit WebScreen(const ConsoleFont* font) : font_(font), pipeline_(font) {}
  void Refresh(const VideoFrame& frame) override;
  void ServiceHost(Keyboard& keyboard) override;
  // Posts the latest picture now, whenever it was taken.
  void Flush();
  // The screen the run ended with (the credits), posted at once.
  void ShowFinal(const VideoFrame& frame);
  // tovek-0001.png, ...: the screen shown last, 320 x 200 in mode 13h.
  void SaveScreenshot();

 private:
  void Post(Nanos time);

  const ConsoleFont* font_;
  FramePipeline pipeline_;
  std::optional<VideoFrame> shown_;
  int screenshotNumber_ = 0;
  RgbImage image_;
  Nanos takenTime_ = 0;
  bool unposted_ = false;
  double lastPost_ = -1e9;  // host milliseconds
};

}  // namespace tovek
