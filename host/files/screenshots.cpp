/*
 * Saves scheduled pictures as the machine's refreshes arrive. The shots are sorted by time and
 * next_ walks through them once, from Refresh during the run and from Finish for those left at its
 * end. shown_ holds the latest refresh, because a shot can be taken only when a later refresh
 * shows that its time has passed.
 */
#include "host/files/screenshots.h"

#include <algorithm>
#include <cstdio>

#include "host/files/png_file.h"
#include "host/video/frame_pipeline.h"

namespace tovek {

RgbImage ScreenshotImage(const VideoFrame& frame, const ConsoleFont* font) {
  FramePipeline pipeline(font);
  pipeline.Take(frame);
  RgbImage image;
  pipeline.ToRgb(image);
  return image;
}

Screenshots::Screenshots(std::vector<ScheduledScreenshot> shots, const ConsoleFont* font)
    : shots_(std::move(shots)), font_(font) {
  // next_ relies on this order; shots of equal time stay in the order given.
  std::stable_sort(shots_.begin(), shots_.end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
}

void Screenshots::Refresh(const VideoFrame& frame) {
  // A refresh stays on screen until the next begins: shots due before this one
  // show the previous refresh.
  while (next_ < shots_.size() && shots_[next_].time < frame.time) {
    // With refreshes at 10 and 20, a shot at 15 gets the one from 10, and a shot at exactly 20
    // waits and gets the one from 20. Before the first refresh there is no earlier picture, so the
    // first is used.
    Save(shots_[next_], shown_ ? *shown_ : frame);
    ++next_;
  }
  // The frame is not kept once no shot is left to need it.
  if (next_ < shots_.size()) shown_ = frame;
}

bool Screenshots::Finish(Nanos end, std::vector<std::string>& errors) {
  for (; next_ < shots_.size(); ++next_) {
    if (shots_[next_].time > end) {
      char text[96];
      std::snprintf(text, sizeof text, ": not taken, the run ended at %.3f s",
                    double(end) / double(kNanosPerSecond));
      errors_.push_back(shots_[next_].path + text);
    } else if (shown_) {
      Save(shots_[next_], *shown_);
    } else {
      errors_.push_back(shots_[next_].path + ": the display never refreshed");
    }
  }
  errors.insert(errors.end(), errors_.begin(), errors_.end());
  return errors_.empty();
}

void Screenshots::Save(const ScheduledScreenshot& shot, const VideoFrame& frame) {
  std::string error;
  if (!WritePng(shot.path, ScreenshotImage(frame, font_), error)) errors_.push_back(error);
}

}  // namespace tovek
