// The VGA card: four 64 KB planes, sequencer, CRTC, DAC, attribute controller and
// input status, with display memory at A000h (graphics) and B800h (colour text).
// Vertical retrace comes from the virtual clock at 70.086 Hz and lasts about 64 us;
// at the start of each retrace the machine tells the host a frame is complete.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/device.h"

namespace pc {

inline constexpr uint16_t kAttrIndex = 0x3C0;
inline constexpr uint16_t kSeqIndex = 0x3C4;
inline constexpr uint16_t kSeqData = 0x3C5;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint8_t kRetraceBit = 0x08;

// Frame k's retrace begins at k * 10^12 / 70086 ns.
inline constexpr int64_t kRefreshMilliHz = 70086;
inline constexpr int64_t kRetraceLength_ns = 64'000;

// The card as a device of the machine: its ports, and the retrace edges as its events.
// Its registers and memory are one state that the BIOS video services and the display
// memory functions below reach directly, so they work the same without the device.
class VgaCard final : public Device {
 public:
  void reset() override;
  std::string_view title() const override;
  std::vector<PortRange> ports() const override;
  uint8_t read_port(uint16_t port) override;
  void write_port(uint16_t port, uint8_t value) override;
  void advance(time_ns now_ns) override;
  time_ns next_event_ns() const override;
  bool timed() const override { return true; }

 private:
  uint8_t read_input_status();
};

// One presented picture as the monitor shows it: 320x200 in graphics modes, 720x400
// in 80x25 text, 360x400 in 40x25 text; 3 bytes (R, G, B, 8-bit) per pixel.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// ---- display memory, charged like the program's own accesses ----
// Segment A000h through the current addressing (chained: linear 64 KB window;
// unchained: writes go to the planes the map mask enables, reads to the read map).
uint8_t vram_read(uint16_t offset);
void vram_write(uint16_t offset, uint8_t value);
// Block moves and fills (REP MOVSB/STOSB); offsets wrap at 64 KB.
void vram_write_block(uint16_t offset, const uint8_t* src, uint32_t count);
void vram_read_block(uint16_t offset, uint8_t* dst, uint32_t count);
void vram_fill(uint16_t offset, uint8_t value, uint32_t count);
// Segment B800h: colour text memory (character, attribute pairs).
uint8_t text_vram_read(uint16_t offset);
void text_vram_write(uint16_t offset, uint8_t value);

// ---- inspection, free of charge (host, tests) ----
uint8_t plane_byte(int plane, uint16_t offset);
std::array<uint8_t, 768> dac_contents();
uint16_t display_start();
bool in_retrace();        // at the current virtual time
uint64_t frames_begun();  // retraces begun so far (frame index of the last + 1)
// The screen as it would show now.
void render_frame(Frame& out);
// Moves on whenever the screen as render_frame shows it may have changed: at every
// write to the card's registers, display memory or DAC, and in the text modes at each
// step of the blinking. Equal stamps mean an equal picture.
struct PictureStamp {
  uint64_t changes = 0;
  uint64_t blink_step = 0;
  bool operator==(const PictureStamp&) const = default;
};
PictureStamp picture_stamp();
// Text modes: the screen as characters and attributes.
int text_columns();  // 80 or 40; 0 in a graphics mode
int text_rows();
uint8_t text_char(int column, int row);  // 0-based
uint8_t text_attr(int column, int row);
// The 6-bit DAC entry of an attribute colour (0..15) in text modes.
std::array<uint8_t, 3> text_colour_rgb(uint8_t colour);

}  // namespace pc
