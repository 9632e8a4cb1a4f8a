// Writing the Matroska stream of timed frames: its header, and a cluster per frame.
#include "host/capture/frame_stream.h"

#include <string_view>

#include "host/picture/yuv_frame.h"

namespace host {

namespace {

// Element IDs, their marker bits included, as the format writes them.
constexpr uint32_t kEbml = 0x1A45DFA3;
// The element IDs that follow are written out by put_id in as many bytes as they need, leading
// zero bytes dropped.
constexpr uint32_t kEbmlVersion = 0x4286;
constexpr uint32_t kEbmlReadVersion = 0x42F7;
constexpr uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr uint32_t kDocType = 0x4282;
constexpr uint32_t kDocTypeVersion = 0x4287;
constexpr uint32_t kDocTypeReadVersion = 0x4285;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimestampScale = 0x2AD7B1;
constexpr uint32_t kMuxingApp = 0x4D80;
constexpr uint32_t kWritingApp = 0x5741;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kTrackUid = 0x73C5;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kFlagLacing = 0x9C;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kVideo = 0xE0;
constexpr uint32_t kPixelWidth = 0xB0;
constexpr uint32_t kPixelHeight = 0xBA;
constexpr uint32_t kColourSpace = 0x2EB524;
constexpr uint32_t kColour = 0x55B0;
constexpr uint32_t kMatrixCoefficients = 0x55B1;
constexpr uint32_t kRange = 0x55B9;
constexpr uint32_t kTransferCharacteristics = 0x55BA;
constexpr uint32_t kPrimaries = 0x55BB;
constexpr uint32_t kChromaSitingHorz = 0x55B7;
constexpr uint32_t kChromaSitingVert = 0x55B8;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTimestamp = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;

// The Info element's TimestampScale says one timestamp tick is this many nanoseconds, so the
// cluster times that append_frame_block writes are microseconds.
constexpr uint64_t kNanosecondsPerTick = 1000;  // block times in microseconds
constexpr uint64_t kVideoTrack = 1;
constexpr uint64_t kVideoTrackType = 1;
// This value and the two below are written into the Colour element only for the I420 layout.
constexpr uint64_t kBt709 = 1;           // matrix, transfer and primaries
constexpr uint64_t kBroadcastRange = 1;  // limited range
constexpr uint64_t kSitedHalf = 2;       // chroma between the luma samples
// The flags byte of every block marks it as a key frame: each frame is complete raw pixels, so a
// reader may start at any of them.
constexpr uint8_t kKeyFrame = 0x80;
// An eight-byte size of all ones: the element runs to the end of the stream.
constexpr uint64_t kUnknownSize = (uint64_t{1} << 56) - 1;

using Bytes = std::vector<uint8_t>;

// Leading zero bytes are dropped and at least one byte is kept. So 0x4286 takes two bytes, 0xAE
// one, and kEbml all four, most significant first.
void put_id(Bytes& out, uint32_t id) {
  int bytes = 4;
  while (bytes > 1 && (id >> (8 * (bytes - 1))) == 0) --bytes;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(id >> (8 * i)));
}

// A size in eight bytes: the length marker, then 56 bits.
void put_size8(Bytes& out, uint64_t size) {
  // Setting bit 56 puts the length marker in the top byte, 0x01, which says the size takes eight
  // bytes. The caller's size must fit in 56 bits.
  const uint64_t field = (uint64_t{1} << 56) | size;
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(field >> (8 * i)));
}

// A size in the fewest bytes.
void put_size(Bytes& out, uint64_t size) {
  // The value whose bits are all ones in a given width is reserved, hence the >= against 2^(7n) -
  // 1. Size 126 fits one byte as 0xFE, while 127 needs two: 0x40 0x7F.
  int bytes = 1;
  while (bytes < 8 && size >= (uint64_t{1} << (7 * bytes)) - 1) ++bytes;
  // The marker bit sits just above the 7n value bits, and the field is written most significant
  // byte first.
  const uint64_t field = (uint64_t{1} << (7 * bytes)) | size;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(field >> (8 * i)));
}

void put_element(Bytes& out, uint32_t id, const Bytes& payload) {
  put_id(out, id);
  put_size(out, payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
}

// An unsigned integer is written big-endian in the fewest bytes, at least one. So 0 is one zero
// byte, and 1000 becomes 0x03 0xE8 with size byte 0x82.
void put_uint(Bytes& out, uint32_t id, uint64_t value) {
  Bytes payload;
  int bytes = 1;
  while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
  for (int i = bytes - 1; i >= 0; --i) payload.push_back(static_cast<uint8_t>(value >> (8 * i)));
  put_element(out, id, payload);
}

void put_text(Bytes& out, uint32_t id, std::string_view text) {
  put_element(out, id, Bytes(text.begin(), text.end()));
}

}  // namespace

// Sizes that are not positive give 0. RGB is three bytes a pixel, so 640 x 480 needs 921600 bytes;
// the YUV size comes from yuv420_bytes.
size_t frame_bytes(int width, int height, FramePixels pixels) {
  if (width <= 0 || height <= 0) return 0;
  if (pixels == FramePixels::kYuv420Bt709) return yuv420_bytes(width, height);
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}

// The result is the EBML header, the Segment's start, Info, and Tracks with one uncompressed video
// track. Clusters follow it through append_frame_block.
Bytes frame_stream_header(int width, int height, FramePixels pixels) {
  Bytes out;
  Bytes ebml;
  put_uint(ebml, kEbmlVersion, 1);
  put_uint(ebml, kEbmlReadVersion, 1);
  put_uint(ebml, kEbmlMaxIdLength, 4);
  put_uint(ebml, kEbmlMaxSizeLength, 8);
  put_text(ebml, kDocType, "matroska");
  put_uint(ebml, kDocTypeVersion, 4);
  put_uint(ebml, kDocTypeReadVersion, 2);
  put_element(out, kEbml, ebml);

  // The Segment gets the unknown size, so frames can be appended for as long as the run lasts
  // without going back to patch a length, which a pipe does not allow.
  put_id(out, kSegment);
  put_size8(out, kUnknownSize);

  Bytes info;
  put_uint(info, kTimestampScale, kNanosecondsPerTick);
  put_text(info, kMuxingApp, "ironvalve");
  put_text(info, kWritingApp, "ironvalve");
  put_element(out, kInfo, info);

  Bytes video;
  put_uint(video, kPixelWidth, static_cast<uint64_t>(width));
  put_uint(video, kPixelHeight, static_cast<uint64_t>(height));
  // The raw layout by its four-character code.
  if (pixels == FramePixels::kYuv420Bt709) {
    put_text(video, kColourSpace, "I420");
    Bytes colour;
    put_uint(colour, kMatrixCoefficients, kBt709);
    put_uint(colour, kRange, kBroadcastRange);
    put_uint(colour, kTransferCharacteristics, kBt709);
    put_uint(colour, kPrimaries, kBt709);
    put_uint(colour, kChromaSitingHorz, kSitedHalf);
    put_uint(colour, kChromaSitingVert, kSitedHalf);
    put_element(video, kColour, colour);
  } else {
    // The RGB layout's code is written as raw bytes through put_element, not as text.
    put_element(video, kColourSpace, {'R', 'G', 'B', 24});
  }
  Bytes track;
  put_uint(track, kTrackNumber, kVideoTrack);
  put_uint(track, kTrackUid, kVideoTrack);
  put_uint(track, kTrackType, kVideoTrackType);
  // Lacing is off, so every block holds exactly one frame.
  put_uint(track, kFlagLacing, 0);
  // The frames are raw pixels, so the track's codec ID says uncompressed.
  put_text(track, kCodecId, "V_UNCOMPRESSED");
  put_element(track, kVideo, video);
  Bytes entry;
  put_element(entry, kTrackEntry, track);
  put_element(out, kTracks, entry);
  return out;
}

// Only the block's head is appended; the caller must follow it with exactly `bytes` bytes of the
// frame, or the sizes written here will not match.
void append_frame_block(Bytes& out, uint64_t time_us, size_t bytes) {
  // The block: track number, time from the cluster's (0), flags, then the frame.
  constexpr size_t kBlockHead = 4;
  Bytes timestamp;
  put_uint(timestamp, kTimestamp, time_us);
  const uint64_t block_size = kBlockHead + bytes;
  // The cluster holds the Timestamp element, then the SimpleBlock's one-byte ID and its eight-byte
  // size, then the block itself. That sum gives the cluster's size before any of it is written.
  const uint64_t cluster_size = timestamp.size() + 1 + 8 + block_size;
  put_id(out, kCluster);
  put_size8(out, cluster_size);
  out.insert(out.end(), timestamp.begin(), timestamp.end());
  put_id(out, kSimpleBlock);
  put_size8(out, block_size);
  // The track number is written with the size marker bit, so track 1 is 0x81.
  out.push_back(static_cast<uint8_t>(0x80 | kVideoTrack));  // the track as a one-byte size
  // This byte and the next make the signed 16-bit time relative to the cluster, 0, since each
  // cluster holds only this frame.
  out.push_back(0);
  out.push_back(0);
  out.push_back(kKeyFrame);
}

}  // namespace host
