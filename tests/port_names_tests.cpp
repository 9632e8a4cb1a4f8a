// The demo's own names for the ports, registers and values of the hardware it drives
// (sound/dsp.h, sound/gus_driver.h, vga/vga_ports.h) against the virtual PC's names for
// the same things: a name that drifts from the device's breaks the build here.
#include <cstdint>

#include "platform/device_table.h"
#include "platform/gus.h"
#include "platform/sb_dsp.h"
#include "platform/vga.h"
#include "sound/dsp.h"
#include "sound/gus_driver.h"
#include "vga/vga_ports.h"

namespace {

// Whether the card of `row` at `base` answers `port`.
constexpr bool Answers(const pc::DeviceDescriptor& row, uint16_t base, uint32_t port) {
  for (const pc::PortRange& range : row.ranges) {
    const uint32_t first = uint32_t{base} + range.first;
    if (range.count != 0 && port >= first && port < first + range.count) return true;
  }
  return false;
}

// The Sound Blaster DSP.
static_assert(sound::kDspResetOffset == pc::kSbReset);
static_assert(sound::kDspReadOffset == pc::kSbReadData);
static_assert(sound::kDspWriteOffset == pc::kSbWrite);
static_assert(sound::kDspStatusOffset == pc::kSbReadStatus);
static_assert(sound::kDspReadyByte == pc::kDspReady);
static_assert(Answers(pc::kSbDevice, 0, sound::kDspResetOffset) &&
              Answers(pc::kSbDevice, 0, sound::kDspReadOffset) &&
              Answers(pc::kSbDevice, 0, sound::kDspWriteOffset) &&
              Answers(pc::kSbDevice, 0, sound::kDspStatusOffset));

// The wavetable card: ports from the base, every one of them the card's.
namespace gus = pc::gus;
static_assert(sound::kGusMixControl == gus::kMixControl);
static_assert(sound::kGusVoiceSelect == gus::kVoiceSelect);
static_assert(sound::kGusRegisterSelect == gus::kRegisterSelect);
static_assert(sound::kGusData16 == gus::kDataLow);
static_assert(sound::kGusData8 == gus::kDataHigh);
static_assert(sound::kGusDramData == gus::kDramData);
static_assert(Answers(pc::kGusDevice, 0, sound::kGusMixControl) &&
              Answers(pc::kGusDevice, 0, sound::kGusVoiceSelect) &&
              Answers(pc::kGusDevice, 0, sound::kGusRegisterSelect) &&
              Answers(pc::kGusDevice, 0, sound::kGusData16 + 1) &&
              Answers(pc::kGusDevice, 0, sound::kGusData8) &&
              Answers(pc::kGusDevice, 0, sound::kGusDramData));

// Its registers.
static_assert(sound::kGusVoiceControl == gus::kRegVoiceControl);
static_assert(sound::kGusFrequency == gus::kRegFrequency);
static_assert(sound::kGusLoopStart == gus::kRegStartHigh);
static_assert(sound::kGusLoopStart + 1 == gus::kRegStartLow);
static_assert(sound::kGusEnd == gus::kRegEndHigh);
static_assert(sound::kGusEnd + 1 == gus::kRegEndLow);
static_assert(sound::kGusVolume == gus::kRegVolume);
static_assert(sound::kGusCurrent == gus::kRegAddressHigh);
static_assert(sound::kGusCurrent + 1 == gus::kRegAddressLow);
static_assert(sound::kGusPanPosition == gus::kRegPan);
static_assert(sound::kGusRampControl == gus::kRegRampControl);
static_assert(sound::kGusActiveVoices == gus::kRegActiveVoices);
static_assert(sound::kGusDramLow == gus::kRegDramLow);
static_assert(sound::kGusDramHigh == gus::kRegDramHigh);
static_assert(sound::kGusReset == gus::kRegReset);

// The values the driver writes, in the card's bits.
static_assert(sound::kGusVoiceHalt == (gus::kVoiceStopped | gus::kVoiceStop));
static_assert(sound::kGusVoiceStop == gus::kVoiceStop);
static_assert(sound::kGusPlayOnce == 0);
static_assert(sound::kGusPlayLoop == gus::kVoiceLoop);
static_assert(sound::kGusRampHalt == (gus::kRampStopped | gus::kRampStop));
static_assert(sound::kGusMasterReset == 0);
static_assert(sound::kGusRunDacIrq ==
              (gus::kResetRun | gus::kResetDacEnable | gus::kResetIrqEnable));
static_assert(sound::kGusRunDac == (gus::kResetRun | gus::kResetDacEnable));
static_assert(sound::kGusMixSetting == (gus::kMixLineInOff | gus::kMixLatches));
static_assert(sound::kGusFourteenVoices + 1 == gus::kMinActiveVoices);
static_assert(sound::kGusVoices == gus::kVoiceCount);
static_assert(sound::kGusDramBytes == gus::kDramBytes);
static_assert(sound::kGusRate_hz == pc::kGusDevice.rate_hz);

// The VGA: the ports the demo uses, each answered by the card.
static_assert(vga::kDacReadIndex == pc::kDacReadIndex);
static_assert(vga::kDacWriteIndex == pc::kDacWriteIndex);
static_assert(vga::kDacData == pc::kDacData);
static_assert(vga::kInputStatus == pc::kInputStatus1);
static_assert(vga::kVerticalRetrace == pc::kRetraceBit);
static_assert(vga::kSequencerIndex == pc::kSeqIndex);
static_assert(vga::kSequencerIndex + 1 == pc::kSeqData);
static_assert(vga::kCrtcIndex == pc::kCrtcIndex);
static_assert(vga::kCrtcIndex + 1 == pc::kCrtcData);
static_assert(Answers(pc::kVgaDevice, 0, vga::kDacReadIndex) &&
              Answers(pc::kVgaDevice, 0, vga::kDacWriteIndex) &&
              Answers(pc::kVgaDevice, 0, vga::kDacData) &&
              Answers(pc::kVgaDevice, 0, vga::kInputStatus) &&
              Answers(pc::kVgaDevice, 0, vga::kSequencerIndex + 1) &&
              Answers(pc::kVgaDevice, 0, vga::kCrtcIndex + 1));

}  // namespace
