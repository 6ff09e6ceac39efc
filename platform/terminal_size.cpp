/*
 * Measures a terminal, asks one that is too small to grow, and words the refusal for one that
 * stays small. grow_to_the_screen() measures through terminal_size() once before its request and
 * again after each pause, so its caller gets the size last reported, not the size asked for.
 * too_small_message() lays its sentence out with wrap_words().
 */
#include "platform/terminal_size.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>

#include "platform/fd_io.h"
#include "platform/screen.h"

namespace platform {

namespace {

// How long a terminal may take to follow the request to grow: a window
// manager resizes a window in a few frames.
constexpr std::chrono::milliseconds grow_wait{400};
constexpr int grow_poll_ms = 20;

}  // namespace

bool TerminalSize::fits_the_screen() const { return columns >= Screen::columns && rows >= Screen::rows; }

std::optional<TerminalSize> terminal_size(int fd) {
  struct winsize size {};
  // A terminal can answer the call and still report 0 columns or rows; that counts as no size.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

std::optional<TerminalSize> grow_to_the_screen(int fd) {
  auto size = terminal_size(fd);
  if (!size || size->fits_the_screen()) return size;
  // ESC [ 8 ; rows ; columns t, never smaller than the window is now.
  const int rows = std::max(size->rows, Screen::rows);
  // Each side is raised by itself: a 100 x 20 window is asked for 100 columns and 25 rows.
  const int columns = std::max(size->columns, Screen::columns);
  (void)fd_io::write_all(fd, "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t");
  const auto give_up = std::chrono::steady_clock::now() + grow_wait;
  while (std::chrono::steady_clock::now() < give_up) {
    ::poll(nullptr, 0, grow_poll_ms);
    size = terminal_size(fd);
    // A terminal that stops telling its size ends the wait too, and the result is then empty.
    if (!size || size->fits_the_screen()) break;
  }
  return size;
}

std::string wrap_words(std::string_view text, int width) {
  // At least 1, since with a limit of 0 the cutting loop below would remove nothing and never end.
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::string out;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    std::string_view word = text.substr(start, i - start);
    if (word.empty()) break;
    // The 1 is the blank between the words: at limit 10, "hello" and "word" (5 + 1 + 4) still
    // share a line.
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      out += line + "\r\n";
      line.clear();
    }
    while (word.size() > limit) {  // no blank to break at
      if (!line.empty()) out += line + "\r\n";
      out += std::string(word.substr(0, limit)) + "\r\n";
      line.clear();
      word.remove_prefix(limit);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) out += line + "\r\n";
  return out;
}

std::string too_small_message(const TerminalSize& size) {
  return wrap_words("Karvo needs a terminal window of at least 80x25 characters; this one is " +
                        std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                        ". Enlarge the window and start Karvo again.",
                    size.columns);
}

}  // namespace platform
