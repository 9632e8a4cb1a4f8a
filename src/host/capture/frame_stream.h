// Video frames with their times, as the Matroska stream ffmpeg reads from the video
// export's pipe: a header naming the frames' size and pixel layout, then each frame
// in a cluster of its own at the time it is shown. With times on every frame, a
// frame that repeats the one before need not be sent at all: the video's frame rate
// varies, and a still picture costs nothing while it stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

enum class FramePixels {
  kRgb24,        // R, G, B bytes
  kYuv420Bt709,  // planar 4:2:0, BT.709 colours, limited range, chroma centred
};

// Bytes of one frame.
size_t frame_bytes(int width, int height, FramePixels pixels);

// The stream's start: its header and its one video track.
std::vector<uint8_t> frame_stream_header(int width, int height, FramePixels pixels);

// Appends what goes before a frame's `bytes` bytes: a cluster at `time_us` (micro-
// seconds from the stream's start) holding one block, which the frame's bytes end.
void append_frame_block(std::vector<uint8_t>& out, uint64_t time_us, size_t bytes);

}  // namespace host
