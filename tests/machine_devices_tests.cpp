// How the machine wires its devices: the list a configuration asks for, a machine
// built from an explicit list, and the ranges, events and audio each device names.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

using MachineDevicesTest = MachineTest;

constexpr uint16_t kProbeBase = 0x240;
constexpr int64_t kProbePeriod_ns = 1'000'000;

// A card of the shape the sound cards have: registers at a base port and more 0x100
// above it, an output level and an event every millisecond.
class ProbeCard final : public pc::Device {
 public:
  void reset() override {
    ++resets;
    output_.reset();
    next_ns_ = kProbePeriod_ns;
    events = 0;
  }
  std::string_view title() const override { return "probe card"; }
  std::vector<pc::PortRange> ports() const override {
    return {{kProbeBase, 0x10}, {kProbeBase + 0x100, 0x08}};
  }
  uint8_t read_port(uint16_t port) override { return static_cast<uint8_t>(port ^ 0x5A); }
  void write_port(uint16_t port, uint8_t value) override {
    (void)port;
    output_.set(value);
  }
  void advance(pc::time_ns now_ns) override {
    while (next_ns_ <= now_ns) {
      ++events;
      next_ns_ += kProbePeriod_ns;
    }
  }
  pc::time_ns next_event_ns() const override { return next_ns_; }
  bool timed() const override { return true; }
  pc::AudioSource* audio_source() override { return output_.source(); }

  int resets = 0;
  int events = 0;

 private:
  pc::LevelOutput output_{"probe"};
  pc::time_ns next_ns_ = pc::kNever;
};

std::vector<std::string> source_names() {
  std::vector<std::string> names;
  for (const pc::AudioSource* s : pc::audio_sources()) names.push_back(s->name);
  return names;
}

TEST_F(MachineDevicesTest, ConfigurationDecidesWhichCardsThereAre) {
  const struct {
    std::optional<uint16_t> sb_port, dac_port;
    std::vector<std::string> sources;
  } cases[] = {
      {0x220, 0x378, {"sb", "dac"}},
      {std::nullopt, 0x3BC, {"dac"}},
      {0x240, std::nullopt, {"sb"}},
      {std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    pc::MachineConfig config;
    config.sb_port = c.sb_port;
    config.dac_port = c.dac_port;
    pc::machine().reset(config);
    SCOPED_TRACE(testing::Message() << std::hex << "sb " << c.sb_port.value_or(0) << ", dac "
                                    << c.dac_port.value_or(0));
    EXPECT_EQ(source_names(), c.sources);
    EXPECT_EQ(pc::machine().device<pc::SbDsp>() != nullptr, c.sb_port.has_value());
    EXPECT_EQ(pc::machine().device<pc::PortDac>() != nullptr, c.dac_port.has_value());
    ASSERT_NE(pc::machine().device<pc::Pic>(), nullptr);
    ASSERT_NE(pc::machine().device<pc::Pit>(), nullptr);
    ASSERT_NE(pc::machine().device<pc::VgaCard>(), nullptr);
    // An absent card is open bus.
    if (!c.sb_port) {
      EXPECT_EQ(pc::inp(0x220 + pc::kSbReadStatus), 0xFF);
    }
    if (!c.dac_port) {
      EXPECT_EQ(pc::inp(0x378), 0xFF);
    }
  }
}

// No two devices of a machine answer one port: a reset that would have them is refused
// with both named, and the machine stays as it was.
TEST_F(MachineDevicesTest, ResetRefusesDevicesThatShareAPort) {
  struct Case {
    const char* what;
    std::function<void()> reset;
    std::vector<std::string> named;
  };
  const auto with = [](auto change) {
    return [change] {
      pc::MachineConfig config;
      change(config);
      pc::machine().reset(config);
    };
  };
  const auto listed = [](auto make) {
    return [make] {
      pc::DeviceList devices;
      devices.push_back(std::make_unique<pc::Pic>());
      make(devices);
      pc::machine().reset({}, std::move(devices));
    };
  };
  const Case cases[] = {
      {"two cards at 220",
       with([](pc::MachineConfig& c) { c.gus_port = 0x220; }),
       {"the wavetable card at 220-22F", "the Sound Blaster at 220-22F"}},
      {"the DAC on the write port",
       with([](pc::MachineConfig& c) { c.dac_port = 0x22C; }),
       {"the DAC at 22C", "the Sound Blaster at 220-22F"}},
      {"a card on the timer",
       with([](pc::MachineConfig& c) { c.sb_port = 0x40; }),
       {"the Sound Blaster at 40-4F", "the timer at 40-43"}},
      {"the DAC on input status",
       with([](pc::MachineConfig& c) { c.dac_port = 0x3DA; }),
       {"the DAC at 3DA", "the VGA at 3DA"}},
      {"the card's second block past FFFF",
       with([](pc::MachineConfig& c) { c.gus_port = 0xFF20; }),
       {"the wavetable card at FF20", "FFFF"}},
      {"a listed card on the PIC",
       listed([](pc::DeviceList& d) { d.push_back(std::make_unique<pc::SbDsp>(0x18)); }),
       {"the Sound Blaster at 18-27", "the interrupt controller at 20-21"}},
      {"two listed cards",
       listed([](pc::DeviceList& d) {
         d.push_back(std::make_unique<ProbeCard>());
         d.push_back(std::make_unique<pc::SbDsp>(0x340));
       }),
       {"the Sound Blaster at 340-34F", "the probe card at 340-347"}},
      {"a listed range past FFFF",
       listed([](pc::DeviceList& d) { d.push_back(std::make_unique<pc::SbDsp>(0xFFF8)); }),
       {"the Sound Blaster at FFF8", "FFFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::MachineConfig before;
    before.sb_port = 0x240;
    pc::machine().reset(before);
    const pc::Device* sb = pc::machine().device<pc::SbDsp>();
    pc::charge_ns(1000);
    const pc::time_ns at = pc::now_ns();
    try {
      c.reset();
      ADD_FAILURE() << "accepted";
    } catch (const pc::PortConflict& conflict) {
      for (const std::string& part : c.named) {
        EXPECT_NE(std::string(conflict.what()).find(part), std::string::npos) << conflict.what();
      }
    }
    EXPECT_EQ(pc::machine().device<pc::SbDsp>(), sb);
    EXPECT_EQ(pc::machine().devices().size(), 5u);
    EXPECT_EQ(pc::machine().config().sb_port, 0x240);
    EXPECT_EQ(pc::now_ns(), at);
    EXPECT_EQ(pc::inp(0x240 + pc::kSbWrite), 0x7F);  // still its Sound Blaster
  }
}

// A machine of just the devices a test needs: the BIOS tick runs on the PIC and PIT
// alone, and the ports of the cards it lacks read 0xFF. Without either of the two the
// tick stops.
TEST_F(MachineDevicesTest, MachineOfOnlyTheDevicesGiven) {
  const struct {
    const char* name;
    bool pic, pit;
    uint32_t ticks_in_a_second;
  } cases[] = {
      {"pic+pit", true, true, 18},
      {"pit alone: its edges are lost", false, true, 0},
      {"pic alone: no timer", true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc::DeviceList devices;
    if (c.pic) devices.push_back(std::make_unique<pc::Pic>());
    if (c.pit) devices.push_back(std::make_unique<pc::Pit>());
    pc::machine().reset({}, std::move(devices));
    EXPECT_EQ(pc::machine().devices().size(), size_t{c.pic} + size_t{c.pit});
    EXPECT_EQ(pc::machine().device<pc::VgaCard>(), nullptr);
    EXPECT_EQ(pc::machine().device<pc::SbDsp>(), nullptr);
    for (const uint16_t port :
         {pc::kInputStatus1, pc::kSeqData, pc::kDacData, uint16_t{0x22E}, uint16_t{0x378}}) {
      SCOPED_TRACE(testing::Message() << "port " << std::hex << port);
      EXPECT_EQ(pc::inp(port), 0xFF) << std::hex << port;
    }
    EXPECT_TRUE(pc::audio_sources().empty());
    const uint32_t ticks = pc::bios_tick_count();
    pc::charge_ns(1'000'000'000);
    EXPECT_EQ(pc::bios_tick_count() - ticks, c.ticks_in_a_second);
  }
}

TEST_F(MachineDevicesTest, DeviceAnswersItsRangesHasItsEventsAndIsHeard) {
  pc::DeviceList devices;
  devices.push_back(std::make_unique<pc::Pic>());
  devices.push_back(std::make_unique<pc::Pit>());
  devices.push_back(std::make_unique<ProbeCard>());
  pc::machine().reset({}, std::move(devices));
  ProbeCard& probe = machine_device<ProbeCard>();
  EXPECT_EQ(probe.resets, 1);

  const struct {
    uint16_t port;
    bool answered;
  } ports[] = {
      {kProbeBase - 1, false},    {kProbeBase, true},          {kProbeBase + 0x0F, true},
      {kProbeBase + 0x10, false}, {kProbeBase + 0xFF, false},  {kProbeBase + 0x100, true},
      {kProbeBase + 0x107, true}, {kProbeBase + 0x108, false},
  };
  for (const auto& p : ports) {
    SCOPED_TRACE(testing::Message() << "port " << std::hex << p.port);
    const uint8_t expected = p.answered ? static_cast<uint8_t>(p.port ^ 0x5A) : 0xFF;
    EXPECT_EQ(pc::inp(p.port), expected) << std::hex << p.port;
  }

  const pc::time_ns start = pc::now_ns();
  pc::charge_ns(10 * kProbePeriod_ns);
  EXPECT_EQ(probe.events, (start + 10 * kProbePeriod_ns) / kProbePeriod_ns);

  EXPECT_EQ(source_names(), std::vector<std::string>{"probe"});
  pc::outp(kProbeBase + 0x100, 0x33);
  ASSERT_EQ(pc::audio_sources().at(0)->events.size(), 1u);
  EXPECT_EQ(pc::audio_sources().at(0)->events[0].level, 0x33);

  // The next reset builds the list afresh from the configuration.
  pc::machine().reset({});
  EXPECT_EQ(pc::machine().device<ProbeCard>(), nullptr);
  EXPECT_EQ(pc::inp(kProbeBase + 0x100), 0xFF);
}

// Logging can be switched on and off at any time; the devices answer the same either
// way, and a port no device answers is logged as what it reads.
uint8_t probe_answer(uint16_t port) {
  return static_cast<uint8_t>(port ^ 0x5A);
}

TEST_F(MachineDevicesTest, PortLogHoldsExactlyTheAccessesMadeWhileItIsOn) {
  pc::DeviceList devices;
  devices.push_back(std::make_unique<pc::Pic>());
  devices.push_back(std::make_unique<ProbeCard>());
  pc::machine().reset({}, std::move(devices));
  constexpr uint16_t kNobody = 0x378;
  std::vector<pc::PortAccess>& log = pc::machine().port_log();

  pc::outp(kProbeBase, 0x11);  // before logging: not logged
  pc::machine().set_port_logging(true);
  pc::machine().set_port_logging(true);  // twice is once
  pc::outp(kProbeBase + 1, 0x22);
  const pc::time_ns read_at = pc::now_ns() + pc::costs::kPortAccess_ns;
  EXPECT_EQ(pc::inp(kProbeBase + 2), probe_answer(kProbeBase + 2));
  EXPECT_EQ(pc::inp(kNobody), 0xFF);
  pc::outp(kNobody, 0x33);
  pc::machine().set_port_logging(false);
  EXPECT_EQ(pc::inp(kProbeBase + 3), probe_answer(kProbeBase + 3));  // not logged
  pc::machine().set_port_logging(true);
  pc::outp(pc::kPicData, 0x00);

  const struct {
    uint16_t port;
    uint8_t value;
    bool write;
  } expected[] = {
      {kProbeBase + 1, 0x22, true}, {kProbeBase + 2, probe_answer(kProbeBase + 2), false},
      {kNobody, 0xFF, false},       {kNobody, 0x33, true},
      {pc::kPicData, 0x00, true},
  };
  ASSERT_EQ(log.size(), std::size(expected));
  for (size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "access " << i);
    EXPECT_EQ(log[i].port, expected[i].port);
    EXPECT_EQ(log[i].value, expected[i].value);
    EXPECT_EQ(log[i].write, expected[i].write);
  }
  EXPECT_EQ(log[1].t, read_at);
  EXPECT_EQ(machine_device<pc::Pic>().mask(), 0x00);  // the logged write reached the device

  // A machine configured to log starts logging at once, with the devices answering.
  pc::MachineConfig logging;
  logging.port_log = true;
  pc::machine().reset(logging);
  const size_t at_boot = log.size();  // what the power-on itself wrote
  EXPECT_EQ(pc::inp(pc::kPicData), machine_device<pc::Pic>().mask());
  ASSERT_EQ(log.size(), at_boot + 1);
  EXPECT_EQ(log.back().port, pc::kPicData);
  EXPECT_FALSE(log.back().write);
  pc::machine().set_port_logging(false);
}

}  // namespace
