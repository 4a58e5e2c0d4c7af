// One refresh through the frame pipeline: the 320 x 200 picture to RGB (PNG),
// to the window's 32-bit pixels, and to a 960 x 720 4:2:0 frame for the
// encoder, beside the conversion it replaced (a DAC scaling per component
// and a 3-byte copy per pixel, goal: the table at least 4x faster), and the
// cost of telling a repeated refresh apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "host/video/frame_image.h"
#include "host/video/frame_pipeline.h"

namespace tovek {
namespace {

VideoFrame BusyFrame() {
  VideoFrame f;
  f.mode = VideoMode::kGraphics;
  for (int i = 0; i < 768; ++i) f.dac[size_t(i)] = uint8_t((i * 29) & 63);
  for (int i = 0; i < 64000; ++i) f.pixels[size_t(i)] = uint8_t((i * 7) ^ (i / 320));
  return f;
}

// The conversion before the tables, as it was: per pixel and per component.
void PerPixelRgb(const VideoFrame& frame, RgbImage& out) {
  out.width = 320, out.height = 200;
  out.rgb.resize(320 * 200 * 3);
  for (size_t i = 0; i < 64000; ++i) {
    const uint8_t* dac = frame.dac.data() + frame.pixels[i] * 3;
    uint8_t pixel[3] = {DacTo8Bit(dac[0]), DacTo8Bit(dac[1]), DacTo8Bit(dac[2])};
    std::memmove(&out.rgb[i * 3], pixel, 3);
  }
}

void BM_RgbPerPixel(benchmark::State& state) {
  VideoFrame f = BusyFrame();
  RgbImage out;
  for (auto _ : state) {
    PerPixelRgb(f, out);
    benchmark::DoNotOptimize(out.rgb.data());
  }
}
BENCHMARK(BM_RgbPerPixel)->Unit(benchmark::kMicrosecond);

void BM_RgbFromTable(benchmark::State& state) {
  VideoFrame f = BusyFrame();
  FramePipeline pipeline(nullptr);
  pipeline.Take(f);
  RgbImage out;
  for (auto _ : state) {
    pipeline.ToRgb(out);
    benchmark::DoNotOptimize(out.rgb.data());
  }
}
BENCHMARK(BM_RgbFromTable)->Unit(benchmark::kMicrosecond);

void BM_ArgbFromTable(benchmark::State& state) {
  VideoFrame f = BusyFrame();
  FramePipeline pipeline(nullptr);
  pipeline.Take(f);
  std::vector<uint32_t> out(320 * 200);
  for (auto _ : state) {
    pipeline.ToArgb(out.data(), 320);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ArgbFromTable)->Unit(benchmark::kMicrosecond);

// 960 x 720 (the default recording) and 1440 x 1080, sharp.
void BM_Yuv420Sharp(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 3 / 4;
  VideoFrame f = BusyFrame();
  FramePipeline pipeline(nullptr);
  pipeline.Take(f);
  ScaleAxis across = MakeScaleAxis(WindowScale::kSharp, 320, width);
  ScaleAxis down = MakeScaleAxis(WindowScale::kSharp, 200, height);
  std::vector<uint8_t> out(size_t(width * height) * 3 / 2);
  for (auto _ : state) {
    pipeline.ToYuv420(across, down, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Yuv420Sharp)->Arg(960)->Arg(1440)->Unit(benchmark::kMicrosecond);

// A refresh that equals the one before: what every frontend pays for it.
void BM_RepeatedRefreshTake(benchmark::State& state) {
  VideoFrame f = BusyFrame();
  FramePipeline pipeline(nullptr);
  pipeline.Take(f);
  for (auto _ : state) benchmark::DoNotOptimize(pipeline.Take(f));
}
BENCHMARK(BM_RepeatedRefreshTake)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovek
