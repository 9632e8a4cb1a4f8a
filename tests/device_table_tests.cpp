// The device table: each device answers what its row says, the default machine is the
// table's, and the port check refuses every configuration with two devices on one port
// or a card past FFFF, in the machine and in both programs' command lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "machine_fixture.h"
#include "module_builder.h"
#include "platform/device_table.h"
#include "process_helpers.h"

namespace {

using namespace std::chrono_literals;

TEST(DeviceTable, EachDeviceAnswersWhatItsRowSays) {
  for (const pc::DeviceDescriptor* row : pc::kDeviceTable) {
    SCOPED_TRACE(std::string(row->name));
    const uint16_t base = row->built_in() ? 0 : row->default_port;
    const std::unique_ptr<pc::Device> device = row->make(base);
    EXPECT_EQ(device->title(), row->title);
    const std::vector<pc::PortRange> ports = device->ports();
    const std::vector<pc::PortRange> expected = row->ports_at(base);
    ASSERT_EQ(ports.size(), expected.size());
    ASSERT_FALSE(ports.empty());
    for (size_t i = 0; i < ports.size(); ++i) {
      EXPECT_EQ(ports[i].first, expected[i].first);
      EXPECT_EQ(ports[i].count, expected[i].count);
    }
    // What it sends to the speakers, under its own name.
    pc::AudioSource* levels = device->audio_source();
    pc::StereoSource* stereo = device->stereo_source();
    EXPECT_EQ(levels != nullptr, row->output == pc::SoundOutput::kLevels);
    EXPECT_EQ(stereo != nullptr, row->output == pc::SoundOutput::kStereo);
    if (levels != nullptr) {
      EXPECT_EQ(levels->name, row->name);
    }
    if (stereo != nullptr) {
      EXPECT_EQ(std::string(stereo->name()), row->name);
    }
    EXPECT_EQ(row->rate_hz != 0, row->output == pc::SoundOutput::kStereo);
  }
}

// The machine of the default settings has every built-in device and the cards the
// table fits, at their default ports, in the table's order.
TEST(DeviceTable, DefaultMachineIsTheTables) {
  const pc::MachineConfig config;
  const pc::DeviceList devices = pc::devices_for(config);
  size_t next = 0;
  for (const pc::DeviceDescriptor* row : pc::kDeviceTable) {
    SCOPED_TRACE(std::string(row->name));
    if (!row->built_in()) {
      EXPECT_FALSE((pc::CardPorts::none().*row->setting).has_value());
      if (!row->fitted) {
        EXPECT_FALSE((config.*row->setting).has_value());
        continue;
      }
      EXPECT_EQ(config.*row->setting, row->default_port);
    }
    ASSERT_LT(next, devices.size());
    EXPECT_EQ(devices[next]->title(), row->title);
    EXPECT_EQ(devices[next]->ports().front().first, row->ports_at(row->default_port).front().first);
    ++next;
  }
  EXPECT_EQ(next, devices.size());
}

// The card's rate in the table is what it mixes at as it powers on (14 voices, which
// the player keeps).
TEST(DeviceTable, StereoCardMixesAtItsRowsRate) {
  pc::MachineConfig config;
  static_cast<pc::CardPorts&>(config) = pc::CardPorts::none();
  config.gus_port = pc::kGusDevice.default_port;
  pc::machine().reset(config);
  EXPECT_EQ(machine_device<pc::GusCard>().output_rate_hz(), pc::kGusDevice.rate_hz);
}

struct ClashCase {
  const char* what;
  std::optional<uint16_t> sb, dac, gus;
  const char* text;  // the clash's text; null when the cards fit
};

// Each built-in range at both ends, the cards against each other, and the top of the
// port space (the card's second block lies 0x100 above its base).
const ClashCase kClashCases[] = {
    {"the defaults", 0x220, 0x378, std::nullopt, nullptr},
    {"all three where they usually are", 0x220, 0x378, 0x240, nullptr},
    {"the PIC's first port", std::nullopt, 0x20, std::nullopt,
     "the DAC at 20 and the interrupt controller at 20-21 overlap"},
    {"the PIC's last port", 0x12, std::nullopt, std::nullopt,
     "the Sound Blaster at 12-21 and the interrupt controller at 20-21 overlap"},
    {"just below the PIC", 0x10, std::nullopt, std::nullopt, nullptr},
    {"just above the PIC", std::nullopt, 0x22, std::nullopt, nullptr},
    {"the timer's first port", 0x40, std::nullopt, std::nullopt,
     "the Sound Blaster at 40-4F and the timer at 40-43 overlap"},
    {"the timer's command port", std::nullopt, 0x43, std::nullopt,
     "the DAC at 43 and the timer at 40-43 overlap"},
    {"the card's first block on the timer", std::nullopt, std::nullopt, 0x34,
     "the wavetable card at 34-43 and the timer at 40-43 overlap"},
    {"just above the timer", std::nullopt, 0x44, std::nullopt, nullptr},
    {"the VGA's first port", 0x3B1, std::nullopt, std::nullopt,
     "the Sound Blaster at 3B1-3C0 and the VGA at 3C0-3CF overlap"},
    {"the VGA's block end", std::nullopt, 0x3CF, std::nullopt,
     "the DAC at 3CF and the VGA at 3C0-3CF overlap"},
    {"the CRTC", std::nullopt, 0x3D5, std::nullopt,
     "the DAC at 3D5 and the VGA at 3D4-3D5 overlap"},
    {"between the CRTC and input status", std::nullopt, 0x3D6, std::nullopt, nullptr},
    {"input status", std::nullopt, 0x3DA, std::nullopt,
     "the DAC at 3DA and the VGA at 3DA overlap"},
    {"the card's second block on the VGA", std::nullopt, std::nullopt, 0x2C0,
     "the wavetable card at 3C0-3CF and the VGA at 3C0-3CF overlap"},
    {"the card's second block on input status", std::nullopt, std::nullopt, 0x2D0,
     "the wavetable card at 3D0-3DF and the VGA at 3D4-3D5 overlap"},
    {"the DAC on the Sound Blaster's last port", 0x220, 0x22F, std::nullopt,
     "the DAC at 22F and the Sound Blaster at 220-22F overlap"},
    {"the DAC just past the Sound Blaster", 0x220, 0x230, std::nullopt, nullptr},
    {"both cards at one base", 0x220, std::nullopt, 0x220,
     "the wavetable card at 220-22F and the Sound Blaster at 220-22F overlap"},
    {"the card's second block on the DAC", std::nullopt, 0x378, 0x278,
     "the wavetable card at 378-387 and the DAC at 378 overlap"},
    {"the card's second block on the Sound Blaster", 0x330, std::nullopt, 0x230,
     "the wavetable card at 330-33F and the Sound Blaster at 330-33F overlap"},
    {"the card's second block ends at FFFF", std::nullopt, std::nullopt, 0xFEF0, nullptr},
    {"the card's second block one past FFFF", std::nullopt, std::nullopt, 0xFEF1,
     "the wavetable card at FEF1 needs the ports up to 10000, past the last one, FFFF"},
    {"the card's second block wrapping onto the PIC", std::nullopt, std::nullopt, 0xFF20,
     "the wavetable card at FF20 needs the ports up to 1002F, past the last one, FFFF"},
    {"the Sound Blaster ends at FFFF", 0xFFF0, std::nullopt, std::nullopt, nullptr},
    {"the Sound Blaster one past FFFF", 0xFFF1, std::nullopt, std::nullopt,
     "the Sound Blaster at FFF1 needs the ports up to 10000, past the last one, FFFF"},
    {"the DAC at FFFF", std::nullopt, 0xFFFF, std::nullopt, nullptr},
};

TEST(DeviceTable, PortClashesNameBothDevices) {
  for (const ClashCase& c : kClashCases) {
    SCOPED_TRACE(c.what);
    pc::CardPorts cards;
    cards.sb_port = c.sb;
    cards.dac_port = c.dac;
    cards.gus_port = c.gus;
    const std::optional<pc::PortClash> clash = pc::find_port_clash(cards);
    if (clash.has_value() != (c.text != nullptr)) {
      ADD_FAILURE() << (clash ? "clash: " + clash->text : "no clash");
      continue;
    }
    pc::MachineConfig config;
    static_cast<pc::CardPorts&>(config) = cards;
    if (!clash) {
      EXPECT_NO_THROW(pc::machine().reset(config));
      continue;
    }
    EXPECT_EQ(clash->text, c.text);
    EXPECT_NE(clash->text.find(clash->card->title), std::string::npos);
    if (clash->other != nullptr) {
      EXPECT_NE(clash->text.find(clash->other->title), std::string::npos);
    }
    try {
      pc::machine().reset(config);
      ADD_FAILURE() << "the machine took it";
    } catch (const pc::PortConflict& conflict) {
      EXPECT_EQ(std::string(conflict.what()), c.text);
    }
  }
}

// Both programs refuse the ports before the virtual PC starts: a usage error (64) that
// names both devices. The runs are bounded: a program that took the ports and hung is
// killed and fails the case.
class ProgramPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) / "irv_program_ports";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    modtest::ModuleBuilder song;
    song.AddRampSample(1, 2000);
    song.SetCell(0, 0, 0, {1, 428, 0, 0});
    const std::vector<uint8_t> bytes = song.Bytes();
    std::ofstream(dir_ / "song.mod", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  struct Run {
    std::optional<int> status;
    std::string err;
  };
  Run RunProgram(const std::vector<std::string>& args) {
    testutil::ChildProcess child(args, {.dir = dir_});
    Run run;
    run.status = child.wait_for(20000ms);
    run.err = testutil::read_file(dir_ / "stderr.txt");
    return run;
  }

  std::filesystem::path dir_;
};

TEST_F(ProgramPortsTest, BothProgramsRefuseClashingPortsAsUsageErrors) {
  const std::string ironvalve = std::string(IRV_BINARY_DIR) + "/ironvalve";
  const std::string irvplay = std::string(IRV_BINARY_DIR) + "/irvplay";
  const std::string keys = "@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> named;
  } cases[] = {
      {{ironvalve, "--headless", "--gus-port", "2D0", "--keys", keys},
       {"ironvalve: --gus-port 2D0: ", "the wavetable card at 3D0-3DF", "the VGA at 3D4-3D5"}},
      {{ironvalve, "--headless", "--dac-port", "3DA", "--keys", keys},
       {"--dac-port 3DA: ", "the DAC at 3DA", "the VGA at 3DA"}},
      {{ironvalve, "--headless", "--sb-port", "40", "--keys", keys, "--wav", "x.wav"},
       {"--sb-port 40: ", "the Sound Blaster at 40-4F", "the timer at 40-43"}},
      {{ironvalve, "--headless", "--dac-port", "21", "--keys", keys},
       {"--dac-port 21: ", "the DAC at 21", "the interrupt controller at 20-21"}},
      {{ironvalve, "--headless", "--gus-port", "220", "--keys", keys},
       {"--gus-port 220 and --sb-port 220: ", "the wavetable card", "the Sound Blaster"}},
      {{ironvalve, "--headless", "--gus-port", "FF20", "--keys", keys},
       {"--gus-port FF20: ", "the wavetable card at FF20", "FFFF"}},
      {{irvplay, "song.mod", "--device", "gus", "--port", "FF20", "--wav", "x.wav"},
       {"irvplay: --port FF20: ", "the wavetable card at FF20", "FFFF"}},
      {{irvplay, "song.mod", "--device", "gus", "--port", "FF40", "--wav", "x.wav"},
       {"--port FF40: ", "the wavetable card at FF40", "FFFF"}},
      {{irvplay, "song.mod", "--device", "gus", "--port", "20", "--wav", "x.wav"},
       {"--port 20: ", "the wavetable card at 20-2F", "the interrupt controller at 20-21"}},
      {{irvplay, "song.mod", "--device", "gus", "--port", "40", "--wav", "x.wav"},
       {"--port 40: ", "the wavetable card at 40-4F", "the timer at 40-43"}},
      {{irvplay, "song.mod", "--port", "43", "--wav", "x.wav"},
       {"--port 43: ", "the Sound Blaster at 43-52", "the timer at 40-43"}},
      {{irvplay, "song.mod", "--device", "dac", "--port", "3DA", "--wav", "x.wav"},
       {"--port 3DA: ", "the DAC at 3DA", "the VGA at 3DA"}},
      {{irvplay, "song.mod", "--device", "gus", "--port", "2C0", "--wav", "x.wav"},
       {"--port 2C0: ", "the wavetable card at 3C0-3CF", "the VGA at 3C0-3CF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Run run = RunProgram(c.args);
    EXPECT_EQ(run.status, std::optional<int>(64)) << run.err;
    for (const std::string& part : c.named) {
      EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.wav"));
  }
}

}  // namespace
