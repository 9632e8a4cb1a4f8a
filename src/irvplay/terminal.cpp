// The terminal's keyboard taken over without echo, given back on every way out, and its keys.
#include "irvplay/terminal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/stop_signals.h"

namespace irvplay {

namespace {

constexpr char kEscape = '\x1b';

// What the signal handler needs: the settings to give back, and whether they are
// changed now.
termios g_saved{};
volatile std::sig_atomic_t g_changed = 0;
volatile std::sig_atomic_t g_resumed = 0;
struct sigaction g_old_suspend {};

void take_over() {
  termios keys = g_saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // Ctrl+C still signals
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) g_changed = 1;
}

void give_back() {
  if (g_changed != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_changed = 0;
}

extern "C" void on_suspend(int);

void catch_suspend() {
  struct sigaction action {};
  action.sa_handler = on_suspend;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl+Z: the shell gets its terminal back as it was and the program stops, by the
// signal's default action; when it goes on (fg), it takes the terminal again.
extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  give_back();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &suspend, nullptr);
  std::raise(SIGTSTP);
  catch_suspend();
  take_over();
  g_resumed = 1;
  errno = saved_errno;
}

}  // namespace

std::vector<Key> keys_in(std::string_view typed) {
  std::vector<Key> keys;
  for (size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    switch (c) {
      case 'q':
      case 'Q':
        keys.push_back(Key::kQuit);
        break;
      case ' ':
        keys.push_back(Key::kPause);
        break;
      case 'n':
      case 'N':
        keys.push_back(Key::kNextFile);
        break;
      case 'p':
      case 'P':
        keys.push_back(Key::kPreviousFile);
        break;
      case '+':
      case '=':
        keys.push_back(Key::kLouder);
        break;
      case '-':
      case '_':
        keys.push_back(Key::kSofter);
        break;
      case '[':
        keys.push_back(Key::kBack);
        break;
      case ']':
        keys.push_back(Key::kForward);
        break;
      case 'v':
      case 'V':
        keys.push_back(Key::kView);
        break;
      default:
        break;
    }
    if (c != kEscape) continue;
    // A key's escape sequence arrives in one piece: Esc followed by more that is not
    // another Esc is a sequence, to be skipped with its letters.
    if (i + 1 == typed.size() || typed[i + 1] == kEscape) {
      keys.push_back(Key::kQuit);
      continue;
    }
    const size_t start = i + 1;
    while (i + 1 < typed.size() && typed[i + 1] != kEscape) ++i;
    const std::string_view sequence = typed.substr(start, i + 1 - start);
    // Left and Right: Esc [ D / Esc [ C, or Esc O D / Esc O C in application mode.
    if (sequence == "[D" || sequence == "OD") keys.push_back(Key::kPreviousOrder);
    if (sequence == "[C" || sequence == "OC") keys.push_back(Key::kNextOrder);
  }
  return keys;
}

bool asks_to_stop(std::string_view typed) {
  for (const Key key : keys_in(typed)) {
    if (key == Key::kQuit) return true;
  }
  return false;
}

KeyboardTerminal::KeyboardTerminal() {
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
  g_resumed = 0;
  ::sigaction(SIGTSTP, nullptr, &g_old_suspend);
  catch_suspend();
  take_over();
  // A second Ctrl+C (or SIGTERM, SIGHUP, SIGQUIT) ends the process at once: the
  // terminal is given back first.
  host::set_stop_cleanup(&give_back);
  active_ = true;
  reading_ = true;
}

KeyboardTerminal::~KeyboardTerminal() {
  restore();
}

void KeyboardTerminal::restore() {
  if (!active_) return;
  ::sigaction(SIGTSTP, &g_old_suspend, nullptr);
  host::set_stop_cleanup(nullptr);
  give_back();
  active_ = false;
  reading_ = false;
}

bool KeyboardTerminal::resumed() {
  if (!active_ || g_resumed == 0) return false;
  g_resumed = 0;
  return true;
}

bool KeyboardTerminal::wait_for_stop_key(int wait_ms) {
  for (const Key key : wait_for_keys(wait_ms)) {
    if (key == Key::kQuit) return true;
  }
  return false;
}

std::vector<Key> KeyboardTerminal::wait_for_keys(int wait_ms) {
  if (!reading_) {
    ::poll(nullptr, 0, wait_ms);
    return {};
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, wait_ms) <= 0) return {};
  if ((in.revents & POLLIN) == 0) {
    reading_ = false;  // hung up: nothing more will come
    return {};
  }
  char typed[64];
  const ssize_t n = ::read(STDIN_FILENO, typed, sizeof typed);
  if (n < 0 && errno != EINTR && errno != EAGAIN) reading_ = false;
  if (n <= 0) return {};
  return keys_in(std::string_view(typed, static_cast<size_t>(n)));
}

int terminal_columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int terminal_rows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

}  // namespace irvplay
