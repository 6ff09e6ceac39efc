#include "platform/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform::terminal_mode {
namespace {

// Plain globals: the signal handler reads them.
struct termios g_saved;
volatile sig_atomic_t g_active = 0;
// Two buffers, so the handler always finds a complete one: the one not in
// use is filled, then made current.
char g_leave[2][256];
volatile sig_atomic_t g_leave_length[2] = {0, 0};
volatile sig_atomic_t g_leave_current = 0;
int g_fd = -1;
bool g_handlers_installed = false;

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS};
struct sigaction g_previous[sizeof(handled_signals) / sizeof(handled_signals[0])];

void restore_from_signal() {
  if (g_active) {
    tcsetattr(g_fd, TCSANOW, &g_saved);
    g_active = 0;
  }
  const int current = g_leave_current;
  if (g_leave_length[current] > 0) {
    [[maybe_unused]] auto ignored = ::write(1, g_leave[current], static_cast<std::size_t>(g_leave_length[current]));
  }
}

void on_signal(int sig) {
  for (std::size_t i = 0; i < sizeof(handled_signals) / sizeof(handled_signals[0]); ++i) {
    if (handled_signals[i] != sig) continue;
    // Hand the signal on as the program had it before. Only when it ends
    // the program is the terminal given back first; an ignored signal or a
    // handler of the program's own leaves the program running as it was.
    const auto& previous = g_previous[i];
    if (previous.sa_handler == SIG_IGN) return;
    if (previous.sa_handler != SIG_DFL && !(previous.sa_flags & SA_SIGINFO)) {
      previous.sa_handler(sig);
      return;
    }
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(sig, nullptr, nullptr);
      return;
    }
    restore_from_signal();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered with the default action once this handler returns
    return;
  }
}

void install_handlers() {
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  for (std::size_t i = 0; i < sizeof(handled_signals) / sizeof(handled_signals[0]); ++i) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(handled_signals[i], &action, &g_previous[i]);
  }
}

}  // namespace

bool enter(int fd) {
  if (g_active) return true;
  struct termios mode;
  if (tcgetattr(fd, &mode) != 0) return false;
  g_saved = mode;
  g_fd = fd;
  install_handlers();
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // Ctrl-C still ends the program (ISIG stays); Ctrl-Z would stop it with
  // the terminal in this mode, so it is switched off.
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  g_active = 1;
  return true;
}

void restore() {
  if (!g_active) return;
  tcsetattr(g_fd, TCSANOW, &g_saved);
  g_active = 0;
}

bool active() { return g_active != 0; }

void set_leave_sequence(std::string_view bytes) {
  const int next = 1 - g_leave_current;
  const std::size_t length = std::min(bytes.size(), sizeof g_leave[next]);
  std::memcpy(g_leave[next], bytes.data(), length);
  g_leave_length[next] = static_cast<sig_atomic_t>(length);
  g_leave_current = next;
}

}  // namespace platform::terminal_mode
