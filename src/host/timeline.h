// The show as a timeline: the moments a viewer can ask for (a time, or the start of a
// scene), the scene starts seen so far, the jumps between them, and the silent replay
// that reaches a moment. A jump never takes a shortcut inside the program: the host runs
// it, with the same keys, up to the moment, and shows nothing until it is there.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/device.h"

namespace host {

// A moment of the show: a virtual time, or the start of scene 1..26.
struct ShowMoment {
  pc::time_ns time_ns = 0;  // when scene is 0
  int scene = 0;

  bool operator==(const ShowMoment&) const = default;
};

// "87.3" (seconds), "1:27" or "1:27.5" (minutes and seconds) or "scene:17". Throws
// UsageError naming `what` ("--from time") otherwise.
ShowMoment parse_show_moment(std::string_view text, std::string_view what);

// The scene starts seen in this session, in time order. What the program does after a
// key depends on the key, so marks after a new key are forgotten; a replay that sees a
// scene start again at the same time keeps what follows it.
class Timeline {
 public:
  struct Mark {
    int scene = 0;
    pc::time_ns time_ns = 0;
    bool operator==(const Mark&) const = default;
  };

  // Scene `scene` began at time_ns (its trace line).
  void on_scene(int scene, pc::time_ns time_ns);
  // Forgets the marks after time_ns (a key typed then may change them).
  void forget_after(pc::time_ns time_ns);
  const std::vector<Mark>& marks() const { return marks_; }

  // The scene shown at time_ns: the last one begun by then (0 before scene 1).
  int scene_at(pc::time_ns time_ns) const;
  // When the scene shown at time_ns began (0 before scene 1).
  pc::time_ns start_at(pc::time_ns time_ns) const;

 private:
  std::vector<Mark> marks_;
};

// The window's and the page's jump keys.
enum class Jump { kPreviousScene, kNextScene, kBack, kForward };
inline constexpr pc::time_ns kJumpStep_ns = 10'000'000'000;

// Where a jump from now_ns goes: the start of the scene before the one shown (scenes
// that begin together count as one; from the first scene, power-on), the start of the
// next one, or 10 s back (not before power-on) or forward. No next scene when there is
// none, or when only a key leads there: in the greetings, or while the program waits
// in ReadKey (waiting_for_key: the setup screen's prompts).
std::optional<ShowMoment> jump_target(Jump jump, const Timeline& timeline, pc::time_ns now_ns,
                                      bool waiting_for_key = false);

// A silent replay on its way to a moment: the host runs the program on, showing and
// playing nothing, until the first retrace at or after the moment (for a scene, after
// its trace line), where it arrives.
class Seek {
 public:
  // How long a viewer's jump waits for its scene (a program that waits for a key first
  // never brings it): then it arrives where the replay is.
  static constexpr pc::time_ns kSceneLimit_ns = 60'000'000'000;

  // give_up_ns: the time at which a scene that has not come is given up, or nothing.
  void aim(const ShowMoment& target, std::optional<pc::time_ns> give_up_ns = std::nullopt);
  void cancel() { active_ = false; }
  bool active() const { return active_; }
  // A scene began at now_ns.
  void on_scene(int scene, pc::time_ns now_ns);
  // At a retrace at now_ns: true once, when the replay has arrived (the seek is over).
  bool arrived(pc::time_ns now_ns);

 private:
  bool active_ = false;
  int scene_ = 0;
  std::optional<pc::time_ns> time_ns_;
  std::optional<pc::time_ns> give_up_ns_;
};

}  // namespace host
