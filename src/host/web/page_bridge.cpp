#include "host/web/page_bridge.h"

#include <emscripten.h>

// The page's side lives in page.js as Module.irvPage.

// clang-format off
EM_JS(void, irv_present, (const uint8_t* rgb, int width, int height), {
  Module.irvPage.present(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
});
EM_JS(void, irv_keep_frame, (double index), { Module.irvPage.keepFrame(index); });
EM_JS(void, irv_play, (const int16_t* stereo, int frames), {
  Module.irvPage.play(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2));
});
EM_JS(double, irv_audio_queued_ms, (), { return Module.irvPage.audioQueuedMs(); });
EM_JS(int, irv_paused, (), { return Module.irvPage.paused() ? 1 : 0; });
EM_JS(int, irv_next_key, (), { return Module.irvPage.nextKey(); });
EM_JS(void, irv_trace, (const char* line), { Module.irvPage.trace(UTF8ToString(line)); });
EM_JS(void, irv_finished, (int code, const char* text, double virtual_s), {
  Module.irvPage.finished(code, UTF8ToString(text), virtual_s);
});
EM_JS(void, irv_scene_titles, (const char* titles), {
  Module.irvPage.sceneTitles(UTF8ToString(titles));
});
EM_JS(void, irv_timeline, (const char* marks, const char* keys), {
  Module.irvPage.timeline(UTF8ToString(marks), UTF8ToString(keys));
});
EM_JS(void, irv_position, (double virtual_s, const char* text), {
  Module.irvPage.position(virtual_s, UTF8ToString(text));
});
EM_JS(int, irv_seek_kind, (), { return Module.irvPage.seekKind(); });
EM_JS(double, irv_seek_value, (), { return Module.irvPage.takeSeek(); });
EM_JS(void, irv_seek_arrived, (double index), { Module.irvPage.seekArrived(index); });
// clang-format on

namespace host::web {

namespace {
// page_next_key's packing: kind in the bits above 16, code below.
constexpr int kKindShift = 16;
constexpr int kCodeMask = 0xFFFF;
}  // namespace

void page_present(const uint8_t* rgb, int width, int height) {
  irv_present(rgb, width, height);
}
void page_keep_frame(uint64_t index) {
  irv_keep_frame(static_cast<double>(index));
}
void page_play(const int16_t* stereo, int frames) {
  irv_play(stereo, frames);
}
double page_audio_queued_ms() {
  return irv_audio_queued_ms();
}
bool page_paused() {
  return irv_paused() != 0;
}
PageKey page_next_key() {
  const int packed = irv_next_key();
  if (packed < 0) return {};
  return {static_cast<PageKey::Kind>(packed >> kKindShift), packed & kCodeMask};
}
void page_trace(const char* line) {
  irv_trace(line);
}
void page_finished(int code, const char* text_screen, double virtual_s) {
  irv_finished(code, text_screen, virtual_s);
}
void page_scene_titles(const char* titles) {
  irv_scene_titles(titles);
}
void page_timeline(const char* marks, const char* keys) {
  irv_timeline(marks, keys);
}
void page_position(double virtual_s, const char* text) {
  irv_position(virtual_s, text);
}
PageSeek page_take_seek() {
  const int kind = irv_seek_kind();
  if (kind <= 0 || kind > static_cast<int>(PageSeek::Kind::kJump)) return {};
  return {static_cast<PageSeek::Kind>(kind), irv_seek_value()};
}
void page_seek_arrived(double index) {
  irv_seek_arrived(index);
}
double page_now_ms() {
  return emscripten_get_now();
}
void page_yield(int delay_ms) {
  emscripten_sleep(static_cast<unsigned>(delay_ms));
}

}  // namespace host::web
