/*
 * Draws a single VideoFrame as an RGB image through a FramePipeline made for that call, so no
 * state passes from one picture to the next.
 */
#include "host/video/frame_image.h"

#include <algorithm>

#include "host/video/frame_pipeline.h"

namespace tovek {

RgbImage RenderGraphicsScreen(const VideoFrame& frame) {
  // Works on a copy, as the mode is overridden; graphics need no font.
  VideoFrame graphics = frame;
  graphics.mode = VideoMode::kGraphics;
  FramePipeline pipeline(nullptr);
  pipeline.Take(graphics);
  RgbImage image;
  pipeline.ToRgb(image);
  return image;
}

void RenderScreen(const VideoFrame& frame, const ConsoleFont* font, RgbImage& out) {
  FramePipeline pipeline(font);
  pipeline.Take(frame);
  // Text keeps the size the pipeline gives it; only 320 x 200 graphics are doubled below.
  if (!pipeline.graphics()) {
    pipeline.ToRgb(out);
    return;
  }
  RgbImage small;
  pipeline.ToRgb(small);
  out.width = kScreenWidth;
  out.height = kScreenHeight;
  out.rgb.resize(size_t(kScreenWidth * kScreenHeight * 3));
  for (int y = 0; y < 200; ++y) {
    uint8_t* top = out.rgb.data() + size_t(y * 2 * kScreenWidth * 3);
    const uint8_t* in = small.rgb.data() + size_t(y * 320 * 3);
    for (int x = 0; x < 320; ++x) {
      // Pixel x fills columns 2x and 2x + 1: x = 5 goes to bytes 30 to 35.
      std::copy_n(in + x * 3, 3, top + x * 6);
      std::copy_n(in + x * 3, 3, top + x * 6 + 3);
    }
    std::copy_n(top, kScreenWidth * 3, top + kScreenWidth * 3);
  }
}

}  // namespace tovek
