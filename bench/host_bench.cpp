// What a host spends per frame: the scan-out of a 256-colour picture to RGB, the sharp
// scaling of it into a window (XRGB words) or a video frame (RGB bytes, or YUV in its
// frame stream block), whole or only where a few rows changed, and a PNG frame (--frames): encoded,
// written as a file, and through the frame writer's threads for a new picture and for a repeated
// one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/capture/frame_files.h"
#include "host/capture/frame_stream.h"
#include "host/capture/png_writer.h"
#include "host/picture/frame_diff.h"
#include "host/picture/frame_scaler.h"
#include "host/picture/yuv_frame.h"
#include "platform/bios_video.h"
#include "platform/pc.h"
#include "vga/pictures.h"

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

// The same into window pixels that are not in the cache, as a window system's are
// after it has read them: each frame goes to the next of several surfaces.
void BM_ScaleWholeFrameToColdWindow(benchmark::State& state) {
  const std::vector<uint8_t> rgb = test_picture();
  std::vector<std::vector<uint32_t>> surfaces(16, std::vector<uint32_t>(960 * 720));
  host::FrameScaler scaler;
  size_t next = 0;
  for (auto _ : state) {
    std::vector<uint32_t>& surface = surfaces[next++ % surfaces.size()];
    scaler.scale_into(rgb.data(), kWidth, kHeight, 960, 720,
                      reinterpret_cast<uint8_t*>(surface.data()), 960 * 4,
                      host::PixelLayout::kXrgb8888);
    benchmark::DoNotOptimize(surface.data());
  }
}
BENCHMARK(BM_ScaleWholeFrameToColdWindow)->Unit(benchmark::kMicrosecond);

// The same window when only some blocks changed: `changed` starts with none marked,
// and update_window redraws what it marks in a window already showing the picture.
host::ChangeMap no_changes() {
  host::ChangeMap changed;
  changed.width = kWidth;
  changed.block_px = host::change_block_px(kWidth);
  changed.rows.assign(kHeight, 0);
  return changed;
}

// As with the cold window above, the pixels go to the next of several surfaces each
// time (they all hold the same picture).
void update_window(benchmark::State& state, const host::ChangeMap& changed) {
  const std::vector<uint8_t> rgb = test_picture();
  std::vector<std::vector<uint32_t>> surfaces(16, std::vector<uint32_t>(960 * 720));
  host::FrameScaler scaler;
  for (std::vector<uint32_t>& surface : surfaces) {
    scaler.scale_into(rgb.data(), kWidth, kHeight, 960, 720,
                      reinterpret_cast<uint8_t*>(surface.data()), 960 * 4,
                      host::PixelLayout::kXrgb8888);
  }
  size_t next = 0;
  for (auto _ : state) {
    auto* dst = reinterpret_cast<uint8_t*>(surfaces[next++ % surfaces.size()].data());
    const host::Rect drawn = scaler.update_into(rgb.data(), kWidth, kHeight, 960, 720, dst, 960 * 4,
                                                host::PixelLayout::kXrgb8888, changed);
    benchmark::DoNotOptimize(drawn);
  }
}

// A scroller's band of 16 rows.
void BM_ScaleChangedBandToWindow(benchmark::State& state) {
  host::ChangeMap changed = no_changes();
  for (int y = 150; y < 166; ++y) changed.rows[static_cast<size_t>(y)] = ~uint64_t{0} >> 24;
  update_window(state, changed);
}
BENCHMARK(BM_ScaleChangedBandToWindow)->Unit(benchmark::kMicrosecond);

// 100 stars that moved.
void BM_ScaleMovedStarsToWindow(benchmark::State& state) {
  host::ChangeMap changed = no_changes();
  for (int i = 0; i < 100; ++i) {
    const int x = (i * 97) % kWidth;
    changed.rows[static_cast<size_t>((i * 41) % kHeight)] |= uint64_t{1} << (x / changed.block_px);
  }
  update_window(state, changed);
}
BENCHMARK(BM_ScaleMovedStarsToWindow)->Unit(benchmark::kMicrosecond);

// The window's whole path for a frame of the 256-colour picture in display memory: it
// is rendered, compared with the last one shown, and its changed blocks are scaled into
// the window. Made with the picture already shown.
class WindowPath {
 public:
  WindowPath() {
    pc::render_frame(frame_);
    shown_ = frame_.rgb;
    surface_.resize(960 * 720);
    dst_ = reinterpret_cast<uint8_t*>(surface_.data());
    scaler_.scale_into(frame_.rgb.data(), kWidth, kHeight, 960, 720, dst_, 960 * 4,
                       host::PixelLayout::kXrgb8888);
  }
  host::Rect next_frame() {
    pc::render_frame(frame_);
    host::take_changed_blocks(shown_, frame_.rgb, frame_.width, changed_);
    return scaler_.update_into(frame_.rgb.data(), kWidth, kHeight, 960, 720, dst_, 960 * 4,
                               host::PixelLayout::kXrgb8888, changed_);
  }

 private:
  pc::Frame frame_;
  std::vector<uint8_t> shown_;
  std::vector<uint32_t> surface_;
  uint8_t* dst_ = nullptr;
  host::FrameScaler scaler_;
  host::ChangeMap changed_;
};

// A frame of a starfield: 100 stars move (each old place cleared, the new one lit).
void BM_WindowFrameOfMovingStars(benchmark::State& state) {
  pc::machine().reset({});
  pc::bios_set_mode(0x13);
  WindowPath window;
  uint32_t step = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 100; ++i) {
      const auto place = [i](uint32_t s) {
        return static_cast<uint16_t>((i * 641 + s * 3) % 64000);
      };
      pc::vram_write(place(step), 0);
      pc::vram_write(place(step + 1), 15);
    }
    ++step;
    benchmark::DoNotOptimize(window.next_frame());
  }
}
BENCHMARK(BM_WindowFrameOfMovingStars)->Unit(benchmark::kMicrosecond);

// A frame of a fade: a picture of every colour, whose 256 DAC entries all step each
// frame, so every block changes and the whole window is drawn again.
void BM_WindowFrameOfAFade(benchmark::State& state) {
  pc::machine().reset({});
  pc::bios_set_mode(0x13);
  for (uint32_t i = 0; i < 64000; ++i) {
    pc::vram_write(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + i / 320));
  }
  WindowPath window;
  uint8_t level = 0;
  for (auto _ : state) {
    level = static_cast<uint8_t>((level + 1) % 64);
    pc::outp(pc::kDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i) {
      pc::outp(pc::kDacData, static_cast<uint8_t>((i + level) & 0x3F));
      pc::outp(pc::kDacData, static_cast<uint8_t>((i / 4 + level) & 0x3F));
      pc::outp(pc::kDacData, static_cast<uint8_t>((63 - i + level) & 0x3F));
    }
    benchmark::DoNotOptimize(window.next_frame());
  }
}
BENCHMARK(BM_WindowFrameOfAFade)->Unit(benchmark::kMicrosecond);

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

// What the video export does for a new picture in an MP4: the picture as a 1440x1080
// YUV 4:2:0 frame in its block of the frame stream, the bytes that go down the pipe.
void BM_VideoFrameForMp4(benchmark::State& state) {
  const std::vector<uint8_t> rgb = test_picture();
  std::vector<uint8_t> frame;
  std::vector<uint8_t> block;
  host::YuvFrameScaler scaler;
  uint64_t index = 0;
  for (auto _ : state) {
    scaler.scale(rgb.data(), kWidth, kHeight, 1440, 1080, frame);
    block.clear();
    host::append_frame_block(block, index++ * 14'268, frame.size());
    block.insert(block.end(), frame.begin(), frame.end());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(host::yuv420_bytes(1440, 1080)));
}
BENCHMARK(BM_VideoFrameForMp4)->Unit(benchmark::kMicrosecond);

// The built-in title picture as the card shows it: what a PNG frame of the show holds.
std::vector<uint8_t> title_frame() {
  pc::machine().reset({});
  pc::bios_set_mode(0x13);
  const vga::BuiltinPicture picture = vga::TitlePicture();
  pc::vram_write_block(0, picture.pixels, 64000);
  pc::bios_set_dac_block(0, 256, picture.palette);
  pc::Frame frame;
  pc::render_frame(frame);
  return frame.rgb;
}

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "irv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  std::string file(uint64_t n) const { return path_ + "/frame-" + std::to_string(n) + ".png"; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

void BM_EncodePngFrame(benchmark::State& state) {
  const std::vector<uint8_t> rgb = title_frame();
  for (auto _ : state) {
    std::vector<uint8_t> png = host::encode_png(kWidth, kHeight, rgb.data());
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EncodePngFrame)->Unit(benchmark::kMillisecond);

// Encoded and written on the program's thread, one frame after the other.
void BM_WritePngFrameFile(benchmark::State& state) {
  const std::vector<uint8_t> rgb = title_frame();
  const ScratchFolder folder;
  uint64_t n = 0;
  for (auto _ : state) {
    if (!folder.ok() || !host::write_png(folder.file(n++ % 64), kWidth, kHeight, rgb, true)) {
      state.SkipWithError("cannot write the frame");
      break;
    }
  }
}
BENCHMARK(BM_WritePngFrameFile)->Unit(benchmark::kMillisecond);

// Through the frame writer, 32 frames at a time: each a new picture (the title with one
// pixel changed from the frame before), or the title again and again (encoded once).
// The time per frame includes waiting for the last ones to be written.
void RunFrameFiles(benchmark::State& state, bool repeated) {
  std::vector<uint8_t> rgb = title_frame();
  const ScratchFolder folder;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host::FrameFiles frames;
    state.ResumeTiming();
    for (int i = 0; i < 32; ++i) {
      if (!repeated) rgb[static_cast<size_t>(i) * 3] ^= 0x40;
      frames.add(folder.file(n++ % 64), kWidth, kHeight, rgb, false, true);
    }
    if (!folder.ok() || !frames.finish().empty()) {
      state.SkipWithError("cannot write the frames");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 32);
}
void BM_FrameFilesNewPictures(benchmark::State& state) {
  RunFrameFiles(state, false);
}
void BM_FrameFilesRepeatedPicture(benchmark::State& state) {
  RunFrameFiles(state, true);
}
BENCHMARK(BM_FrameFilesNewPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameFilesRepeatedPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
