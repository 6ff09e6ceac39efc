// The screen kept in KARVO_SCREEN_STATE between programs in headless mode.
// Every entry point returns at once while the variable is unset, so programs
// run without it exactly as before.
#include "platform/screen_state.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fd_io.h"
#include "platform/headless_mode.h"
#include "platform/host_file.h"
#include "platform/screen_log.h"
#include "platform/unique_fd.h"

namespace platform::screen_state {
namespace {

constexpr const char* state_variable = "KARVO_SCREEN_STATE";
constexpr const char* streams_variable = "KARVO_SCREEN_STATE_STREAMS";

// This process found the variable first: it alone logs the state at its end.
bool g_outermost = false;
// The file a screen program's console saves into as it finishes.
std::string g_console_file;
// Each kind of trouble is reported once, not at every write.
bool g_read_warned = false;
bool g_write_warned = false;

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

void warn(bool& warned, const std::string& message) {
  if (warned) return;
  warned = true;
  (void)fd_io::write_all(2, message + "\n");  // standard error refusing leaves nothing to do
}

// What an open stream is: the device and inode of the file or pipe behind
// the descriptor, "-" for a closed one.
std::string identity_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "-";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Whether `fd` leads where the outermost program's screen is: its standard
// output or error. Output a shell redirected into a file or NUL leads
// elsewhere and is not on the screen.
bool on_the_screen(int fd) {
  const std::string streams = variable(streams_variable);
  if (streams.empty()) return true;  // no outer program: this one's streams are the screen
  const std::string mine = identity_of(fd);
  if (mine == "-") return false;
  const auto blank = streams.find(' ');
  return streams.substr(0, blank) == mine ||
         (blank != std::string::npos && streams.substr(blank + 1) == mine);
}

}  // namespace

std::optional<Screen> load(const std::string& file) {
  std::string bytes;
  if (const HostResult read = read_host_file(file, bytes); !read) {
    if (read.error().value() != ENOENT) {
      warn(g_read_warned, "Cannot read the screen state " + file + ": " + std::strerror(read.error().value()) +
                              "; the screen starts blank. Check KARVO_SCREEN_STATE names a readable file.");
    }
    return std::nullopt;
  }
  auto screen = Screen::from_bytes(bytes);
  if (!screen) {
    warn(g_read_warned, "The screen state " + file +
                            " holds no saved screen; the screen starts blank and the file is written anew. "
                            "Point KARVO_SCREEN_STATE at a file of its own.");
  }
  return screen;
}

bool save(const std::string& file, const Screen& screen) {
  const HostResult saved = replace_file(file, screen.to_bytes());
  if (!saved) {
    warn(g_write_warned, "Cannot write the screen state " + file + ": " + std::strerror(saved.error().value()) +
                             ". Check KARVO_SCREEN_STATE names a file in a folder that can be written.");
  }
  return static_cast<bool>(saved);
}

void program_started() {
  if (variable(state_variable).empty() || std::getenv(streams_variable) != nullptr) return;
  g_outermost = true;
  const std::string streams = identity_of(1) + " " + identity_of(2);
  ::setenv(streams_variable, streams.c_str(), 1);
}

void take_over(Screen& screen, bool headless) {
  const std::string file = variable(state_variable);
  // What the shell commands of a screen program write lands in its model
  // already; they must not write the state as well.
  ::unsetenv(state_variable);
  ::unsetenv(streams_variable);
  if (file.empty() || !headless) return;
  g_console_file = file;
  if (auto saved = load(file)) screen = *saved;
}

void console_finished(const Screen& screen) {
  if (g_console_file.empty()) return;
  // Handed on as the terminal backend leaves a real terminal: the cursor
  // where the model has it, on the last column written rather than past it
  // (what is written next overwrites that column and then wraps, as DOS's
  // output does after a text program), grey on black, and the whole screen
  // scrolling, since the text window is the program's and ends with it.
  Screen handed = screen;
  const int row = handed.cursor_row();
  const int column = handed.cursor_column();
  handed.set_window(1, Screen::rows);
  handed.locate(row, column);
  handed.set_colors(7, 0);
  save(g_console_file, handed);
}

void text_written(int fd, std::string_view cp437) {
  const std::string file = variable(state_variable);
  if (file.empty() || cp437.empty() || !headless_console() || !on_the_screen(fd)) return;
  Screen screen = load(file).value_or(Screen{});
  screen.write_program_output(cp437);
  save(file, screen);
}

void text_program_ending() {
  if (!g_outermost || !g_console_file.empty() || !headless_console()) return;
  const std::string file = variable(state_variable);
  const std::string log = variable("KARVO_SCREEN_LOG");
  if (file.empty() || log.empty()) return;
  append_screen_log(log, load(file).value_or(Screen{}));
}

}  // namespace platform::screen_state
