// What a host spends per frame: the scan-out of a 256-colour picture to RGB, and the
// sharp scaling of it into a window (XRGB words) or a video frame (RGB bytes), whole
// or only where a few rows changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/picture/frame_scaler.h"
#include "platform/bios_video.h"
#include "platform/pc.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

std::vector<uint8_t> test_picture() {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 960);
  return rgb;
}

void BM_RenderMode13Frame(benchmark::State& state) {
  pc::machine().reset({});
  pc::bios_set_mode(0x13);
  for (uint32_t i = 0; i < 64000; ++i) pc::vram_write(static_cast<uint16_t>(i), uint8_t(i));
  pc::Frame frame;
  for (auto _ : state) {
    pc::render_frame(frame);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
}
BENCHMARK(BM_RenderMode13Frame)->Unit(benchmark::kMicrosecond);

void BM_RenderTextFrame(benchmark::State& state) {
  pc::machine().reset({});
  pc::bios_set_mode(0x03);
  for (uint16_t i = 0; i < 4000; ++i) pc::text_vram_write(i, static_cast<uint8_t>(i * 13));
  pc::Frame frame;
  for (auto _ : state) {
    pc::render_frame(frame);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
}
BENCHMARK(BM_RenderTextFrame)->Unit(benchmark::kMicrosecond);

// The window's default size, drawn into a 32-bit surface.
void BM_ScaleWholeFrameToWindow(benchmark::State& state) {
  const std::vector<uint8_t> rgb = test_picture();
  std::vector<uint32_t> surface(960 * 720);
  host::FrameScaler scaler;
  for (auto _ : state) {
    scaler.scale_into(rgb.data(), kWidth, kHeight, 960, 720,
                      reinterpret_cast<uint8_t*>(surface.data()), 960 * 4,
                      host::PixelLayout::kXrgb8888);
    benchmark::DoNotOptimize(surface.data());
  }
}
BENCHMARK(BM_ScaleWholeFrameToWindow)->Unit(benchmark::kMicrosecond);

// The same window when only a scroller's band of 16 rows changed.
void BM_ScaleChangedBandToWindow(benchmark::State& state) {
  const std::vector<uint8_t> rgb = test_picture();
  std::vector<uint32_t> surface(960 * 720);
  host::FrameScaler scaler;
  auto* dst = reinterpret_cast<uint8_t*>(surface.data());
  scaler.scale_into(rgb.data(), kWidth, kHeight, 960, 720, dst, 960 * 4,
                    host::PixelLayout::kXrgb8888);
  std::vector<uint8_t> changed(kHeight, 0);
  for (int y = 150; y < 166; ++y) changed[static_cast<size_t>(y)] = 1;
  for (auto _ : state) {
    const host::RowSpan span = scaler.update_into(rgb.data(), kWidth, kHeight, 960, 720, dst,
                                                  960 * 4, host::PixelLayout::kXrgb8888, changed);
    benchmark::DoNotOptimize(span);
  }
}
BENCHMARK(BM_ScaleChangedBandToWindow)->Unit(benchmark::kMicrosecond);

// A video frame at 1440x1080.
void BM_ScaleWholeFrameForVideo(benchmark::State& state) {
  const std::vector<uint8_t> rgb = test_picture();
  std::vector<uint8_t> out;
  host::FrameScaler scaler;
  for (auto _ : state) {
    scaler.scale(rgb.data(), kWidth, kHeight, 1440, 1080, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleWholeFrameForVideo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
