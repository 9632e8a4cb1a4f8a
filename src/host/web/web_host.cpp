#include "host/web/web_host.h"

#include <cstdio>
#include <iterator>

#include "host/recording_script.h"
#include "host/scene_titles.h"
#include "host/web/page_bridge.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace host::web {

namespace {
// Sound the worklet holds ahead of what it plays; the program runs on while less is
// queued.
constexpr double kAudioLead_ms = 90.0;
constexpr int kPaceSleep_ms = 4;
constexpr int kPauseSleep_ms = 50;
// The deterministic mode and a silent replay give the page its events this often
// (wall time).
constexpr double kFastYieldEvery_ms = 100.0;
// A seek to a time (the page's #t=, a click, a seek back) waits this long for a scene
// it aims at; a jump to the next scene as long as the window's does.
constexpr pc::time_ns kFromSceneLimit_ns = 600'000'000'000;
}  // namespace

WebHost::WebHost(WebSettings settings, std::vector<ScriptKey> keys)
    : settings_(std::move(settings)), keys_(std::move(keys)) {
  seek_to_ = settings_.from;
}

void WebHost::start() {
  mix_ = std::make_unique<SpeakerMix>();
  shown_stamp_.reset();
  schedule_ = HostSchedule(keys_.all(), settings_.until_ns);
  schedule_.start();
  last_yield_ms_ = page_now_ms();
  if (!started_) {
    started_ = true;
    std::string titles;
    for (int scene = 0; scene <= kSceneCount; ++scene) {
      titles += std::string(scene_title(scene)) + "\n";
    }
    page_scene_titles(titles.c_str());
  }
  if (seek_to_) {
    start_seek(*seek_to_, kFromSceneLimit_ns);
    seek_to_.reset();
    return;
  }
  present(true);
  keep_frame(0);
  tell_position();
}

std::string WebHost::finish() {
  schedule_.stop();
  if (!settings_.deterministic && !seek_.active()) {
    mix_->drain(pc::now_ns(), audio_);
    page_play(audio_.data(), static_cast<int>(audio_.size() / 2));
    audio_.clear();
  }
  seek_.cancel();
  // The last picture (the credits' text screen) stays on the canvas.
  present(false);
  tell_position();
  return "";
}

void WebHost::on_trace(const std::string& line) {
  page_trace(line.c_str());
  if (const std::optional<int> scene = scene_of_trace(line)) {
    timeline_.on_scene(*scene, pc::now_ns());
    seek_.on_scene(*scene, pc::now_ns());
    tell_timeline();
  }
  if (settings_.recording_keys) {
    // A replay from power-on comes here again and presses it again.
    if (const auto key = recording_key_for_trace(line, pc::now_ns())) schedule_.add_key(*key);
  }
}

void WebHost::present(bool always) {
  const pc::PictureStamp stamp = pc::picture_stamp();
  if (!always && shown_stamp_ == stamp) return;
  pc::render_frame(frame_);
  shown_stamp_ = stamp;
  page_present(frame_.rgb.data(), frame_.width, frame_.height);
}

void WebHost::keep_frame(uint64_t index) {
  if (!settings_.keep_frames.contains(index)) return;
  present(false);
  page_keep_frame(index);
}

void WebHost::on_retrace(uint64_t index) {
  if (settings_.deterministic) {
    mix_->discard();
    keep_frame(index);
    if (page_now_ms() - last_yield_ms_ >= kFastYieldEvery_ms) {
      present(false);
      page_yield(0);
      last_yield_ms_ = page_now_ms();
    }
    return;
  }
  // The sound is mixed in a replay too, so that it goes on as in a run from power-on.
  mix_->drain(pc::now_ns(), audio_);
  if (seek_.active()) {
    if (!seek_.arrived(pc::now_ns())) {
      audio_.clear();
      if (page_now_ms() - last_yield_ms_ >= kFastYieldEvery_ms) {
        page_yield(0);
        last_yield_ms_ = page_now_ms();
      }
      return;
    }
    // Arrived: this retrace's picture is the first shown, the sound after it the first
    // heard.
    audio_.clear();
    std::fprintf(stderr, "ironvalve: at %s (frame %llu) after %.3f s of replay\n",
                 position_text(pc::now_ns(), timeline_.scene_at(pc::now_ns())).c_str(),
                 static_cast<unsigned long long>(index), (page_now_ms() - seek_started_ms_) / 1000);
    present(true);
    page_seek_arrived(static_cast<double>(index));
  }
  page_play(audio_.data(), static_cast<int>(audio_.size() / 2));
  audio_.clear();
  present(false);
  tell_position();
  take_page_keys();
  take_page_seek();
  pace_to_audio();
}

void WebHost::type_key(const ScriptKey& key) {
  press_key(key);
  keys_.add_live(key);
  keys_changed_ = true;
  timeline_.forget_after(key.time_ns);
  tell_timeline();
}

void WebHost::take_page_keys() {
  const pc::time_ns now = pc::now_ns();
  for (PageKey key = page_next_key(); key.kind != PageKey::Kind::kNone; key = page_next_key()) {
    switch (key.kind) {
      case PageKey::Kind::kChar: {
        const uint8_t ch = key.code < 0x80 ? static_cast<uint8_t>(key.code)
                                           : pc::unicode_to_cp437(static_cast<char32_t>(key.code));
        if (ch != 0) type_key({.time_ns = now, .kind = ScriptKey::Kind::kChar, .code = ch});
        break;
      }
      case PageKey::Kind::kNamed:
        if (key.code >= 0 && key.code < static_cast<int>(std::size(kPageKeyNames))) {
          type_key(
              {.time_ns = now, .kind = ScriptKey::Kind::kNamed, .name = kPageKeyNames[key.code]});
        }
        break;
      case PageKey::Kind::kAltDigit:
        type_key({.time_ns = now,
                  .kind = ScriptKey::Kind::kAltDigit,
                  .code = static_cast<uint8_t>(key.code)});
        break;
      case PageKey::Kind::kAltRelease:
        type_key({.time_ns = now, .kind = ScriptKey::Kind::kAltRelease});
        break;
      case PageKey::Kind::kNone:
        break;
    }
  }
}

void WebHost::start_seek(const ShowMoment& target, pc::time_ns give_up_ns) {
  seek_.aim(target, give_up_ns);
}

void WebHost::take_page_seek() {
  const PageSeek seek = page_take_seek();
  if (seek.kind == PageSeek::Kind::kNone || seek_.active()) return;
  const pc::time_ns now = pc::now_ns();
  std::optional<ShowMoment> target;
  switch (seek.kind) {
    case PageSeek::Kind::kTime:
      target = ShowMoment{.time_ns = static_cast<pc::time_ns>(seek.value * 1e9)};
      break;
    case PageSeek::Kind::kScene:
      target = ShowMoment{.scene = static_cast<int>(seek.value)};
      break;
    case PageSeek::Kind::kJump:
      target = jump_target(static_cast<Jump>(static_cast<int>(seek.value)), timeline_, now,
                           pc::read_key_waiting_since().has_value());
      break;
    case PageSeek::Kind::kNone:
      break;
  }
  if (!target) return;
  seek_started_ms_ = page_now_ms();
  if (target->scene != 0) {
    // A scene seen already at its start: that time (back, or forward); one not seen yet
    // comes by running on.
    for (const Timeline::Mark& mark : timeline_.marks()) {
      if (mark.scene == target->scene) target = ShowMoment{.time_ns = mark.time_ns};
    }
  }
  if (target->scene != 0 || target->time_ns >= now) {
    start_seek(*target, now + Seek::kSceneLimit_ns);
    return;
  }
  if (const std::optional<pc::time_ns> dropped = keys_.drop_live_from(target->time_ns)) {
    timeline_.forget_after(*dropped);
    keys_changed_ = true;
    tell_timeline();
  }
  seek_to_ = *target;
  throw Restart{};
}

void WebHost::tell_timeline() {
  if (timeline_.marks() == told_marks_ && !keys_changed_) return;
  told_marks_ = timeline_.marks();
  keys_changed_ = false;
  std::string text;
  for (const Timeline::Mark& mark : told_marks_) {
    char line[48];
    std::snprintf(line, sizeof line, "%d %.6f\n", mark.scene,
                  static_cast<double>(mark.time_ns) / 1e9);
    text += line;
  }
  // The session's keys when some were typed on the page: an address that replays it.
  const std::string keys = keys_.has_live() ? key_script_text(keys_.all()) : std::string();
  page_timeline(text.c_str(), keys.c_str());
}

void WebHost::tell_position() {
  const pc::time_ns now = pc::now_ns();
  page_position(static_cast<double>(now) / 1e9,
                position_text(now, timeline_.scene_at(now)).c_str());
}

void WebHost::pace_to_audio() {
  while (page_paused()) page_yield(kPauseSleep_ms);
  while (page_audio_queued_ms() > kAudioLead_ms) page_yield(kPaceSleep_ms);
}

}  // namespace host::web
