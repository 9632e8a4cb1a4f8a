#include "host/web/web_host.h"

#include <iterator>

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
// The deterministic mode gives the page its events this often (wall time).
constexpr double kFastYieldEvery_ms = 100.0;
}  // namespace

WebHost::WebHost(WebSettings settings, std::vector<ScriptKey> keys,
                 std::optional<pc::time_ns> until_ns)
    : settings_(std::move(settings)), schedule_(std::move(keys), until_ns) {}

void WebHost::start() {
  mix_ = std::make_unique<SpeakerMix>();
  schedule_.start();
  last_yield_ms_ = page_now_ms();
  present(true);
  keep_frame(0);
}

std::string WebHost::finish() {
  schedule_.stop();
  if (!settings_.deterministic) {
    mix_->drain(pc::now_ns(), audio_);
    page_play(audio_.data(), static_cast<int>(audio_.size() / 2));
    audio_.clear();
  }
  present(false);
  return "";
}

void WebHost::on_trace(const std::string& line) {
  page_trace(line.c_str());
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
  mix_->drain(pc::now_ns(), audio_);
  page_play(audio_.data(), static_cast<int>(audio_.size() / 2));
  audio_.clear();
  present(false);
  take_page_keys();
  pace_to_audio();
}

void WebHost::take_page_keys() {
  for (PageKey key = page_next_key(); key.kind != PageKey::Kind::kNone; key = page_next_key()) {
    switch (key.kind) {
      case PageKey::Kind::kChar: {
        const uint8_t ch = key.code < 0x80 ? static_cast<uint8_t>(key.code)
                                           : pc::unicode_to_cp437(static_cast<char32_t>(key.code));
        if (ch != 0) pc::push_char(ch);
        break;
      }
      case PageKey::Kind::kNamed:
        if (key.code >= 0 && key.code < static_cast<int>(std::size(kPageKeyNames))) {
          pc::push_named_key(kPageKeyNames[key.code]);
        }
        break;
      case PageKey::Kind::kAltDigit:
        pc::alt_keypad_digit(static_cast<uint8_t>(key.code));
        break;
      case PageKey::Kind::kAltRelease:
        pc::alt_released();
        break;
      case PageKey::Kind::kNone:
        break;
    }
  }
}

void WebHost::pace_to_audio() {
  while (page_paused()) page_yield(kPauseSleep_ms);
  while (page_audio_queued_ms() > kAudioLead_ms) page_yield(kPaceSleep_ms);
}

}  // namespace host::web
