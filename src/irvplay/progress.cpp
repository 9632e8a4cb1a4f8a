// The progress line's text (clock, order, pattern, row) fitted to the terminal, and which row
// is being heard.
#include "irvplay/progress.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/device.h"

namespace irvplay {

namespace {

constexpr const char* kEllipsis = "...";

// Characters on the screen: every byte that does not continue a UTF-8 sequence.
size_t screen_columns(const std::string& text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The first `columns` characters of text, never cutting a UTF-8 sequence.
std::string first_columns(const std::string& text, size_t columns) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == columns) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

std::string format_clock(int64_t ns) {
  const int64_t s = ns < 0 ? 0 : ns / pc::kNsPerSecond;
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  }
  return text;
}

std::string progress_line(const Progress& progress, size_t columns) {
  char where[96];
  // Fixed widths, so the fields stand still as the numbers grow.
  const int order_width = static_cast<int>(std::to_string(progress.order_count).size());
  std::string time = format_clock(progress.elapsed_ns);
  std::snprintf(where, sizeof where, "  order %*d/%d  pattern %2d  row %2d", order_width,
                progress.order, progress.order_count, progress.pattern, progress.row);
  std::string head = time;
  if (progress.total_ns) head += " / " + format_clock(*progress.total_ns);
  head += where;
  // What is worth a glance besides the position, the most pressing first.
  std::vector<std::string> states;
  if (progress.paused) states.emplace_back("paused");
  if (progress.volume_pct) states.push_back("vol " + std::to_string(*progress.volume_pct) + "%");
  if (!progress.pass.empty()) states.push_back("pass " + progress.pass);
  for (const std::string& state : states) head += "  " + state;
  // The device, when it is worth saying, follows the name and is left out first.
  const std::string name =
      progress.device.empty() ? progress.name : progress.name + "  " + progress.device;
  const size_t head_columns = screen_columns(head);
  const size_t gap = 2;
  if (columns == 0 || head_columns + gap + screen_columns(name) <= columns) {
    return head + "  " + name;
  }
  if (!progress.device.empty() && head_columns + gap + screen_columns(progress.name) <= columns) {
    return head + "  " + progress.name;  // the device goes first
  }
  const size_t ellipsis = screen_columns(kEllipsis);
  const size_t kShortestName = 4;
  if (head_columns + gap + kShortestName + ellipsis <= columns) {
    return head + "  " + first_columns(progress.name, columns - head_columns - gap - ellipsis) +
           kEllipsis;
  }
  if (head_columns <= columns) return head;
  // Narrower: short labels, and the first state in place of the total; with a state
  // shown, the pattern goes before the line is cut.
  std::string brief = time;
  if (!states.empty()) {
    brief += " " + states.front();
  } else if (progress.total_ns) {
    brief += " / " + format_clock(*progress.total_ns);
  }
  std::snprintf(where, sizeof where, "  ord %*d/%d  pat %2d  row %2d", order_width, progress.order,
                progress.order_count, progress.pattern, progress.row);
  if (!states.empty() && screen_columns(brief + where) > columns) {
    std::snprintf(where, sizeof where, "  ord %*d/%d  row %2d", order_width, progress.order,
                  progress.order_count, progress.row);
  }
  brief += where;
  return first_columns(brief, columns);
}

void HeardRows::add(const std::vector<RowEvent>& rows) {
  pending_.insert(pending_.end(), rows.begin(), rows.end());
}

const RowEvent* HeardRows::at(int64_t heard_ns) {
  while (!pending_.empty() && pending_.front().at_ns <= heard_ns) {
    current_ = pending_.front();
    pending_.pop_front();
  }
  return current_ ? &*current_ : nullptr;
}

}  // namespace irvplay
