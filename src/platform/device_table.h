// The devices the virtual PC can have, one descriptor each: its name, its title in
// messages, where its ports lie, what it sends to the speakers and how to make it. The
// machine, both programs' options and irvplay read these facts here and nowhere else; a
// new device is its class, its row and the row's place in kDeviceTable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/device.h"
#include "platform/gus.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_dac.h"
#include "platform/sb_dsp.h"
#include "platform/vga.h"

namespace pc {

// What a device sends to the speakers.
enum class SoundOutput : uint8_t {
  kNone,
  kLevels,  // 8-bit levels, each as the program writes it
  kStereo,  // 16-bit stereo that the device mixes itself, at rate_hz
};

struct DeviceDescriptor {
  std::string_view name;   // on command lines: irvplay's --device NAME, ironvalve's --NAME-port
  std::string_view title;  // what messages call it
  // A card's base-port setting; none for a device built into every machine, whose
  // ranges are its fixed ports.
  std::optional<uint16_t> CardPorts::*setting = nullptr;
  uint16_t default_port = 0;  // a card's base port unless the settings say otherwise
  bool fitted = false;        // a card the machine has unless the settings say none
  // The ports it answers, counted from its base port; unused entries have count 0.
  std::array<PortRange, 3> ranges{};
  SoundOutput output = SoundOutput::kNone;
  int rate_hz = 0;  // kStereo: the rate it mixes at (as the player sets it up)
  std::unique_ptr<Device> (*make)(uint16_t base_port) = nullptr;

  bool built_in() const { return setting == nullptr; }
  // The ports answered with the base at base_port (0 for a built-in device), as a 16-bit
  // port address wraps.
  std::vector<PortRange> ports_at(uint16_t base_port) const;
  // One past the highest port it needs with the base at base_port; above 0x10000 when
  // its ports would run past the top of the 16-bit space.
  uint32_t end_at(uint16_t base_port) const;
};

// A device of type T with its base at base_port (a built-in device takes none).
template <class T>
std::unique_ptr<Device> make_device(uint16_t base_port) {
  if constexpr (std::is_constructible_v<T, uint16_t>) {
    return std::make_unique<T>(base_port);
  } else {
    (void)base_port;
    return std::make_unique<T>();
  }
}

inline constexpr DeviceDescriptor kPicDevice{
    .name = "pic",
    .title = "interrupt controller",
    .ranges = {{{kPicCommand, 2}}},  // command and data port
    .make = make_device<Pic>,
};

inline constexpr DeviceDescriptor kPitDevice{
    .name = "pit",
    .title = "timer",
    .ranges = {{{kPitChannel0, 4}}},  // channels 0..2 and the command port
    .make = make_device<Pit>,
};

inline constexpr DeviceDescriptor kVgaDevice{
    .name = "vga",
    .title = "VGA",
    // Attribute controller to graphics controller, the CRTC, input status 1.
    .ranges = {{{kAttrIndex, 0x10}, {kCrtcIndex, 2}, {kInputStatus1, 1}}},
    .make = make_device<VgaCard>,
};

inline constexpr DeviceDescriptor kSbDevice{
    .name = "sb",
    .title = "Sound Blaster",
    .setting = &CardPorts::sb_port,
    .default_port = 0x220,
    .fitted = true,
    .ranges = {{{0x0, 0x10}}},
    .output = SoundOutput::kLevels,
    .make = make_device<SbDsp>,
};

inline constexpr DeviceDescriptor kDacDevice{
    .name = "dac",
    .title = "DAC",
    .setting = &CardPorts::dac_port,
    .default_port = 0x378,
    .fitted = true,
    .ranges = {{{0x0, 1}}},
    .output = SoundOutput::kLevels,
    .make = make_device<PortDac>,
};

inline constexpr DeviceDescriptor kGusDevice{
    .name = "gus",
    .title = "wavetable card",
    .setting = &CardPorts::gus_port,
    .default_port = 0x240,
    .fitted = false,
    .ranges = {{{0x000, 0x10}, {0x100, 0x10}}},
    .output = SoundOutput::kStereo,
    .rate_hz = 44100,  // 14 active voices
    .make = make_device<GusCard>,
};

// Every device, in the order a machine powers them on.
inline constexpr std::array<const DeviceDescriptor*, 6> kDeviceTable{
    &kPicDevice, &kPitDevice, &kVgaDevice, &kSbDevice, &kDacDevice, &kGusDevice,
};

// Two devices that would answer the same port, or a card whose ports would run past
// FFFF (other is then null).
struct PortClash {
  const DeviceDescriptor* card;
  uint16_t card_port;
  const DeviceDescriptor* other;
  uint16_t other_port;  // 0 for a built-in device
  // "the wavetable card at 3D0-3DF and the VGA at 3D4-3D5 overlap"
  std::string text;
};

// The first clash among the devices these settings give a machine: each card against
// the top of the port space, the built-in devices and the cards before it in the table.
std::optional<PortClash> find_port_clash(const CardPorts& cards);

// "the TITLE at 3D0-3DF and the TITLE at 3DA overlap"
std::string overlap_text(std::string_view title, PortRange range, std::string_view other_title,
                         PortRange other_range);

// A port as messages show it: upper-case hexadecimal without a prefix ("3DA").
std::string port_text(uint32_t port);

}  // namespace pc
