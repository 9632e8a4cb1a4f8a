#include "host/timeline.h"

#include <algorithm>

#include "host/key_script.h"
#include "host/quoted_text.h"
#include "host/scene_titles.h"
#include "host/usage_error.h"

namespace host {

ShowMoment parse_show_moment(std::string_view text, std::string_view what) {
  constexpr std::string_view kScenePrefix = "scene:";
  if (text.starts_with(kScenePrefix)) {
    const std::string_view digits = text.substr(kScenePrefix.size());
    int scene = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9' || scene > kSceneCount) {
        scene = -1;
        break;
      }
      scene = scene * 10 + (c - '0');
    }
    if (digits.empty() || scene < 1 || scene > kSceneCount) {
      throw UsageError(std::string(what) + " wants scene:1 to scene:" +
                       std::to_string(kSceneCount) + ", not " + quoted_text(text));
    }
    return {.scene = scene};
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {.time_ns = parse_seconds(text, what)};
  // Minutes and seconds: the seconds below 60, with two digits.
  const std::string_view minutes = text.substr(0, colon);
  const std::string_view seconds = text.substr(colon + 1);
  const auto bad = [&] {
    return UsageError("bad " + std::string(what) + " " + quoted_text(text) +
                      " (seconds, m:ss or scene:N)");
  };
  if (minutes.empty() || minutes.find('.') != std::string_view::npos || seconds.size() < 2 ||
      seconds[0] < '0' || seconds[0] > '5' || seconds[1] < '0' || seconds[1] > '9' ||
      (seconds.size() > 2 && seconds[2] != '.')) {
    throw bad();
  }
  try {
    const pc::time_ns minutes_ns = parse_seconds(minutes, what);
    return {.time_ns = minutes_ns * 60 + parse_seconds(seconds, what)};
  } catch (const UsageError&) {
    throw bad();
  }
}

void Timeline::on_scene(int scene, pc::time_ns time_ns) {
  const Mark mark{scene, time_ns};
  if (std::find(marks_.begin(), marks_.end(), mark) != marks_.end()) return;
  // A different future from here on: what was seen after it is gone.
  std::erase_if(marks_, [&](const Mark& m) { return m.time_ns > time_ns || m.scene >= scene; });
  marks_.push_back(mark);
}

void Timeline::forget_after(pc::time_ns time_ns) {
  std::erase_if(marks_, [&](const Mark& m) { return m.time_ns > time_ns; });
}

int Timeline::scene_at(pc::time_ns time_ns) const {
  int scene = 0;
  for (const Mark& m : marks_) {
    if (m.time_ns <= time_ns) scene = m.scene;
  }
  return scene;
}

pc::time_ns Timeline::start_at(pc::time_ns time_ns) const {
  pc::time_ns start = 0;
  for (const Mark& m : marks_) {
    if (m.time_ns <= time_ns) start = m.time_ns;
  }
  return start;
}

std::optional<ShowMoment> jump_target(Jump jump, const Timeline& timeline, pc::time_ns now_ns,
                                      bool waiting_for_key) {
  switch (jump) {
    case Jump::kPreviousScene: {
      const pc::time_ns start = timeline.start_at(now_ns);
      if (start == 0) return ShowMoment{};
      return ShowMoment{.time_ns = timeline.start_at(start - 1)};
    }
    case Jump::kNextScene: {
      const int shown = timeline.scene_at(now_ns);
      if (shown >= kGreetingsScene || waiting_for_key) return std::nullopt;
      const int next = shown + 1;
      return ShowMoment{.scene = next};
    }
    case Jump::kBack:
      return ShowMoment{.time_ns = std::max<pc::time_ns>(now_ns - kJumpStep_ns, 0)};
    case Jump::kForward:
      return ShowMoment{.time_ns = now_ns + kJumpStep_ns};
  }
  return std::nullopt;
}

void Seek::aim(const ShowMoment& target, std::optional<pc::time_ns> give_up_ns) {
  active_ = true;
  scene_ = target.scene;
  time_ns_.reset();
  if (target.scene == 0) time_ns_ = target.time_ns;
  give_up_ns_ = give_up_ns;
}

void Seek::on_scene(int scene, pc::time_ns now_ns) {
  if (active_ && !time_ns_ && scene >= scene_) time_ns_ = now_ns;
}

bool Seek::arrived(pc::time_ns now_ns) {
  if (!active_) return false;
  if (!time_ns_ && give_up_ns_ && now_ns >= *give_up_ns_) time_ns_ = now_ns;
  if (!time_ns_ || now_ns < *time_ns_) return false;
  active_ = false;
  return true;
}

}  // namespace host
