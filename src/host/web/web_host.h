// The web host: the virtual PC in a browser page. Live, it runs in slices paced by
// the audio clock (the worklet's queue), shows each changed picture on the canvas and
// takes the page's keys; in the deterministic mode (for tests) it runs as fast as it
// can without sound, keeps the frames asked for and hands the trace to the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host_schedule.h"
#include "host/program_runner.h"
#include "host/speaker_mix.h"
#include "platform/vga.h"

namespace host::web {

struct WebSettings {
  bool deterministic = false;
  std::set<uint64_t> keep_frames;  // deterministic: the frames the page keeps
};

class WebHost : public AttachedHost {
 public:
  WebHost(WebSettings settings, std::vector<ScriptKey> keys, std::optional<pc::time_ns> until_ns);

  void start() override;
  std::string finish() override;
  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override;

 private:
  void present(bool always);
  void keep_frame(uint64_t index);
  void take_page_keys();
  void pace_to_audio();

  WebSettings settings_;
  HostSchedule schedule_;
  std::unique_ptr<SpeakerMix> mix_;
  std::vector<int16_t> audio_;
  pc::Frame frame_;
  std::optional<pc::PictureStamp> shown_stamp_;
  double last_yield_ms_ = 0;
};

}  // namespace host::web
