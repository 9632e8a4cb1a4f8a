// The web host: the virtual PC in a browser page. Live, it runs in slices paced by
// the audio clock (the worklet's queue), shows each changed picture on the canvas, takes
// the page's keys and its timeline's seeks (a silent replay of the session's keys, from
// power-on for a seek back); in the deterministic mode (for tests) it runs as fast as it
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
#include "host/session_keys.h"
#include "host/speaker_mix.h"
#include "host/timeline.h"
#include "platform/vga.h"

namespace host::web {

struct WebSettings {
  bool deterministic = false;
  std::set<uint64_t> keep_frames;  // deterministic: the frames the page keeps
  // The show as the video plays it: the key that ends the greetings after one cycle.
  bool recording_keys = false;
  std::optional<ShowMoment> from;  // where the first run goes first (the page's #t=)
  std::optional<pc::time_ns> until_ns;
};

class WebHost : public AttachedHost {
 public:
  WebHost(WebSettings settings, std::vector<ScriptKey> keys);

  // Before each run from power-on: the first, and one after each seek back.
  void start() override;
  std::string finish() override;
  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override;

 private:
  void present(bool always);
  void keep_frame(uint64_t index);
  void take_page_keys();
  void type_key(const ScriptKey& key);
  // The page's seek, if it asked for one: forward by running on silently, back by
  // throwing Restart.
  void take_page_seek();
  void start_seek(const ShowMoment& target, pc::time_ns give_up_ns);
  void pace_to_audio();
  // The page's timeline: the scenes seen, where the show stands, the session's keys.
  void tell_timeline();
  void tell_position();

  WebSettings settings_;
  HostSchedule schedule_;
  SessionKeys keys_;
  Timeline timeline_;
  Seek seek_;
  std::optional<ShowMoment> seek_to_;
  bool started_ = false;
  std::unique_ptr<SpeakerMix> mix_;
  std::vector<int16_t> audio_;
  pc::Frame frame_;
  std::optional<pc::PictureStamp> shown_stamp_;
  double last_yield_ms_ = 0;
  double seek_started_ms_ = 0;
  std::vector<Timeline::Mark> told_marks_;
  bool keys_changed_ = false;
  std::string told_position_;
};

}  // namespace host::web
