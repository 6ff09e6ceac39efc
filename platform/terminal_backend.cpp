// The console on a real terminal: the model painted with ANSI sequences,
// only the cells that changed, into the terminal's normal screen (no
// alternate screen, so what a program leaves stays visible after it ends,
// as on DOS). Until a program first clears the screen only the cells it has
// written are painted, so a one-line message appears at the cursor under the
// shell's earlier output instead of wiping it. A window larger than 80 x 25
// has its rest cleared where the program owns the screen, so the shell's
// earlier text does not show beside or below it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/fd_io.h"
#include "platform/cp437.h"
#include "platform/program.h"
#include "platform/terminal_charset.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_size.h"

namespace platform {
namespace {

constexpr int screen_rows = Screen::rows;
constexpr int screen_columns = Screen::columns;
constexpr int cursor_reply_timeout_ms = 300;
// The attribute the terminal's own blank cells are taken to have.
constexpr std::uint8_t terminal_blank_attribute = 0x07;

// A terminal that refuses output has nothing left to show it on.
void write_all(int fd, std::string_view bytes) { (void)fd_io::write_all(fd, bytes); }

// Colours back to the terminal's own, the cursor shown.
constexpr const char* reset_colours_and_cursor = "\x1b[0m\x1b[?25h";

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend() {
    if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb") {
      // Escape sequences would show as text there: a clear refusal instead.
      write_all(2, wrap_words("Karvo draws an 80x25 colour screen with cursor addressing, which this terminal "
                              "(TERM=dumb) cannot do. Start it in a terminal window such as xterm, or run it "
                              "headless with KARVO_CONSOLE=headless.",
                              80));
      exit_program(broken_off_status);
    }
    if (const auto size = grow_to_the_screen(out_)) {
      terminal_rows_ = size->rows;
      terminal_columns_ = size->columns;
      if (!size->fits_the_screen()) {
        write_all(2, too_small_message(*size));
        exit_program(broken_off_status);  // no console exists yet, so nothing is drawn
      }
    }
    terminal_mode::enter(in_);
    terminal_mode::set_leave_sequence(reset_colours_and_cursor);
    watch_resizes();
  }

  ~TerminalBackend() override { leave(); }

  void attach(Screen& screen) override {
    const auto position = query_cursor();
    if (!position) return;
    auto [row, column] = *position;
    // The model's 25 rows are laid over the terminal so that the terminal's
    // cursor falls on the model's cursor: at the top when it is within the
    // first 25 rows, else with the model's bottom row on the cursor's row.
    if (row > screen_rows) {
      origin_ = row - screen_rows;
      row = screen_rows;
    }
    if (column > screen_columns) column = screen_columns;
    screen.locate(row, column);
  }

  void show(const Screen& screen) override {
    shown_screen_ = &screen;
    if (too_small_) return;  // the request to enlarge the window stays until it is large enough
    std::string out;
    if (cursor_visible_ != cursor_wanted_) {
      out += cursor_wanted_ ? "\x1b[?25h" : "\x1b[?25l";
      cursor_visible_ = cursor_wanted_;
    }
    attribute_sent_.reset();  // the terminal's colours are set anew by every refresh
    const int page = screen.shown_page();
    if (page != shown_page_) {
      known_.fill(false);  // another page: everything it has is painted afresh
      shown_page_ = page;
    } else {
      replay_scrolls(screen, out);
    }
    scrolls_seen_ = screen.scroll_count();
    paint(screen, out);
    clear_beyond_the_screen(screen, out);
    out += cursor_to(screen.cursor_row() + origin_, screen.cursor_column());
    write_all(out_, out);
    terminal_mode::set_leave_sequence(leave_sequence(screen));
  }

  KeyDecoder key_decoder() const override { return terminal_key_decoder(); }

  void set_cursor_visible(bool visible) override { cursor_wanted_ = visible; }

  int read_byte() override {
    if (!typed_.empty()) {
      const int b = typed_.front();
      typed_.pop_front();
      return b;
    }
    if (wait_for_input(-1) == no_byte_yet) return no_byte_yet;
    return fd_io::read_one_byte(in_);
  }

  int read_byte_within(int milliseconds) override {
    if (typed_.empty() && wait_for_input(milliseconds) == no_byte_yet) return no_byte_yet;
    return read_byte();
  }

  void before_key_wait(const Screen&) override {}

  void discard_pending_input() override {
    typed_.clear();
    tcflush(in_, TCIFLUSH);
  }

  void finish(const Screen& screen) override {
    // What the program leaves stays visible after it, as it is.
    if (too_small_) leave_the_enlarge_request();
    show(screen);
    // The cursor stays where the model has it and no line end is added: the
    // shell's prompt comes next to whatever the program left. After a full
    // row the cursor belongs at the start of the next one (as on DOS), not
    // on column 80, where the shell's next text would overwrite the row's
    // last cell.
    std::string end = reset_colours_and_cursor + cursor_to(screen.cursor_row() + origin_, screen.cursor_column());
    if (screen.wrap_pending()) end += "\r\n";
    write_all(out_, end);
    leave();
  }

 private:
  void leave() {
    if (left_) return;
    left_ = true;
    write_all(out_, reset_colours_and_cursor);
    terminal_mode::set_leave_sequence("");
    terminal_mode::restore();
    stop_watching_resizes();
  }

  // Waits until a byte can be read from the keyboard, at most `milliseconds`
  // (-1: no limit); no_byte_yet when none came. A resize of the window
  // meanwhile repaints the whole screen from the model.
  int wait_for_input(int milliseconds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      int timeout = milliseconds;
      if (milliseconds >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        timeout = std::max(0, static_cast<int>(left.count()));
      }
      struct pollfd p[2] = {{in_, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
      const int ready = poll(p, g_resize_pipe[0] >= 0 ? 2 : 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0 && (p[1].revents & POLLIN)) {
        char drained[64];
        while (::read(g_resize_pipe[0], drained, sizeof drained) > 0) {
        }
        repaint_after_resize();
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      }
      if (ready == 0) return no_byte_yet;
      return 0;  // readable, at its end, or poll failed: the read tells
    }
  }

  // The window changed its size: the terminal may have moved or cut what
  // it showed, so every cell of the model is painted again. A window too
  // small for the screen shows one line asking for a larger one instead,
  // until it is large enough again.
  void repaint_after_resize() {
    const auto size = terminal_size(out_);
    if (size) {
      terminal_rows_ = size->rows;
      terminal_columns_ = size->columns;
      origin_ = std::min(origin_, std::max(0, terminal_rows_ - screen_rows));
    }
    if (!shown_screen_) return;
    if (size && !size->fits_the_screen()) {
      show_the_enlarge_request(*size);
      return;
    }
    if (too_small_) leave_the_enlarge_request();
    known_.fill(false);
    row_ends_blank_.fill(false);
    rows_below_blank_ = false;
    attribute_sent_.reset();
    show(*shown_screen_);
  }

  // The whole window cleared and one line in it, cut to its width: a
  // screen of 80 x 25 drawn into a smaller window would be cut and wrapped
  // past reading.
  void show_the_enlarge_request(const TerminalSize& size) {
    std::string line = "Enlarge the window to 80x25 to go on (it is " + std::to_string(size.columns) + "x" +
                       std::to_string(size.rows) + ").";
    if (size.columns > 0 && line.size() > static_cast<std::size_t>(size.columns))
      line.resize(static_cast<std::size_t>(size.columns));
    write_all(out_, std::string(reset_colours_and_cursor) + "\x1b[H\x1b[2J" + line);
    attribute_sent_.reset();
    cursor_visible_ = true;
    too_small_ = true;
  }

  // Back to the screen: the request wiped, the screen drawn from the top of
  // the window, as nothing of the shell's is left beside it.
  void leave_the_enlarge_request() {
    write_all(out_, std::string(reset_colours_and_cursor) + "\x1b[H\x1b[2J");
    too_small_ = false;
    origin_ = 0;
    if (shown_screen_) scrolls_seen_ = shown_screen_->scroll_count();  // the full repaint covers them
  }

  // How the terminal is left when a signal ends the program: colours reset,
  // the cursor shown, at column 1 of the first line below everything the
  // screen shows, and the rest of the rows below cleared of the screen's
  // colours, so the next output starts on a fresh line of its own.
  std::string leave_sequence(const Screen& screen) const {
    const auto& cells = screen.page_cells(shown_page_);
    int last_used = 0;
    for (int r = 1; r <= screen_rows; ++r) {
      for (int c = 1; c <= screen_columns; ++c) {
        const Cell& cell = cells[static_cast<std::size_t>((r - 1) * screen_columns + (c - 1))];
        if (screen.written(shown_page_, r, c) && cell.character != ' ' && cell.character != 0) last_used = r;
      }
    }
    const int below = std::max(last_used + 1, screen.cursor_column() > 1 ? screen.cursor_row() + 1 : screen.cursor_row());
    std::string out = reset_colours_and_cursor;
    if (below > screen_rows) return out + cursor_to(screen_rows + origin_, 1) + "\r\n";
    return out + cursor_to(below + origin_, 1) + "\x1b[J";
  }

  // SIGWINCH wakes the key wait through a pipe, so a resize is never missed
  // between a look at a flag and the wait.
  static void on_resize(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(g_resize_pipe[1], &byte, 1);
    errno = saved;
  }

  void watch_resizes() {
    if (g_resize_pipe[0] < 0 && ::pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &previous_resize_action_);
  }

  void stop_watching_resizes() { sigaction(SIGWINCH, &previous_resize_action_, nullptr); }

  // Asks the terminal where its cursor is (ESC [ 6 n, answered with
  // ESC [ row ; column R). Keys typed meanwhile are kept for read_byte.
  std::optional<std::pair<int, int>> query_cursor() {
    if (!fd_io::write_all(out_, "\x1b[6n")) return std::nullopt;
    std::string reply;
    for (;;) {
      struct pollfd p {in_, POLLIN, 0};
      const int ready = poll(&p, 1, cursor_reply_timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      unsigned char byte = 0;
      if (::read(in_, &byte, 1) != 1) break;
      if (reply.empty() && byte != 0x1B) {
        typed_.push_back(byte);
        continue;
      }
      reply += static_cast<char>(byte);
      if (reply.size() == 2 && byte != '[') {
        for (char c : reply) typed_.push_back(static_cast<unsigned char>(c));
        reply.clear();
        continue;
      }
      if (byte == 'R') {
        int row = 0, column = 0;
        if (std::sscanf(reply.c_str(), "\x1b[%d;%dR", &row, &column) == 2 && row >= 1 && column >= 1) {
          return std::make_pair(row, column);
        }
        return std::nullopt;
      }
      if (reply.size() > 16) break;
    }
    for (char c : reply) typed_.push_back(static_cast<unsigned char>(c));
    return std::nullopt;
  }

  // Scrolls of the model's window are done on the terminal too, so the rows
  // move there without being sent again and the shell's text above the
  // program's output scrolls with it, as it would on DOS.
  void replay_scrolls(const Screen& screen, std::string& out) {
    const auto& scrolls = screen.recent_scrolls();
    if (scrolls.empty() || scrolls.back().serial <= scrolls_seen_) return;
    if (scrolls.front().serial > scrolls_seen_ + 1) return;  // too many missed: the diff repaints
    bool replayed = false;
    for (const auto& s : scrolls) {
      if (s.serial <= scrolls_seen_ || s.page != shown_page_) continue;
      const int top = s.top == 1 ? 1 : s.top + origin_;
      const int bottom = s.bottom + origin_;
      out += "\x1b[0m";
      out += (top == 1 && bottom == terminal_rows_) ? std::string("\x1b[r")
                                                    : "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
      out += cursor_to(bottom, 1);
      out += "\n";
      replayed = true;
      for (int r = s.top; r < s.bottom; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
          shown_[(r - 1) * screen_columns + c] = shown_[r * screen_columns + c];
          known_[(r - 1) * screen_columns + c] = known_[r * screen_columns + c];
        }
      }
      for (int c = 0; c < screen_columns; ++c) {
        shown_[(s.bottom - 1) * screen_columns + c] = Cell{' ', terminal_blank_attribute};
        known_[(s.bottom - 1) * screen_columns + c] = true;
      }
      // The terminal moved its whole lines, the part right of the screen too,
      // and the line it brought in is blank across the window.
      std::copy(row_ends_blank_.begin() + s.top, row_ends_blank_.begin() + s.bottom,
                row_ends_blank_.begin() + (s.top - 1));
      row_ends_blank_[static_cast<std::size_t>(s.bottom - 1)] = true;
    }
    if (replayed) out += "\x1b[r";
    attribute_sent_.reset();
  }

  void paint(const Screen& screen, std::string& out) {
    const auto& cells = screen.page_cells(shown_page_);
    int at_row = 0, at_column = 0;  // where the terminal's cursor is, 0: not known
    for (int r = 1; r <= screen_rows; ++r) {
      for (int c = 1; c <= screen_columns; ++c) {
        const std::size_t i = static_cast<std::size_t>((r - 1) * screen_columns + (c - 1));
        const Cell& cell = cells[i];
        if (!screen.written(shown_page_, r, c)) continue;
        if (known_[i] && shown_[i] == cell) continue;
        if (at_row != r || at_column != c) out += cursor_to(r + origin_, c);
        if (attribute_sent_ != cell.attribute) {
          out += sgr(cell.attribute);
          attribute_sent_ = cell.attribute;
        }
        out += cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&cell.character), 1));
        shown_[i] = cell;
        known_[i] = true;
        at_row = r;
        at_column = c + 1;
        if (c == screen_columns) at_row = 0;  // the terminal's own wrap state: place it anew
      }
    }
  }

  // In a window larger than the screen, the part of each row right of
  // column 80, and the rows below the screen, still show what was there
  // before. Once the program has put something into every cell of a row
  // (a clear does), the rest of that terminal row is cleared, and once it
  // has done so for all 25 rows, the rows below too: on a PC nothing would
  // show beside or below its screen. Each is cleared once, and again only
  // after a resize, so ordinary updates send just the changed cells. Rows
  // the program has only partly written keep the shell's text, as their
  // other cells do.
  void clear_beyond_the_screen(const Screen& screen, std::string& out) {
    bool colours_reset = false;
    const auto reset_colours = [&] {
      if (colours_reset) return;
      out += "\x1b[0m";  // cleared cells take the colours in use: the terminal's own
      attribute_sent_.reset();
      colours_reset = true;
    };
    if (terminal_columns_ <= screen_columns) row_ends_blank_.fill(true);  // nothing beside the screen
    for (int r = 1; r <= screen_rows; ++r) {
      bool& blank = row_ends_blank_[static_cast<std::size_t>(r - 1)];
      if (blank || !row_written(screen, r)) continue;
      reset_colours();
      out += cursor_to(r + origin_, screen_columns + 1) + "\x1b[K";
      blank = true;
    }
    if (terminal_rows_ <= screen_rows + origin_) rows_below_blank_ = true;  // nothing below the screen
    if (rows_below_blank_) return;
    for (int r = 1; r <= screen_rows; ++r) {
      if (!row_written(screen, r)) return;
    }
    reset_colours();
    out += cursor_to(screen_rows + origin_ + 1, 1) + "\x1b[J";
    rows_below_blank_ = true;
  }

  bool row_written(const Screen& screen, int row) const {
    for (int c = 1; c <= screen_columns; ++c) {
      if (!screen.written(shown_page_, row, c)) return false;
    }
    return true;
  }

  static inline int g_resize_pipe[2] = {-1, -1};
  struct sigaction previous_resize_action_ {};
  const Screen* shown_screen_ = nullptr;
  bool cursor_visible_ = true;  // as the terminal has it
  bool cursor_wanted_ = true;
  const int in_ = 0;
  const int out_ = 1;
  int terminal_rows_ = screen_rows;
  int terminal_columns_ = screen_columns;  // as far as known; wider windows get their rest cleared
  int origin_ = 0;  // terminal row of the model's row 0
  int shown_page_ = 0;
  std::uint64_t scrolls_seen_ = 0;
  std::array<Cell, screen_rows * screen_columns> shown_{};
  std::array<bool, screen_rows * screen_columns> known_{};
  std::array<bool, screen_rows> row_ends_blank_{};  // right of column 80, on the terminal
  bool rows_below_blank_ = false;
  std::optional<std::uint8_t> attribute_sent_;
  std::deque<unsigned char> typed_;
  bool left_ = false;
  bool too_small_ = false;  // the window is too small: it shows the request to enlarge it
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_terminal_backend() { return std::make_unique<TerminalBackend>(); }

}  // namespace platform
