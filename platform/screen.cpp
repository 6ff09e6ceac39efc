// The text screen model. Everything here follows what a DOS text program
// sees on the PC: 1-based rows and columns, a text window that scrolls on its
// own, and a deferred wrap after column 80 so that the bottom-right cell can
// be written without scrolling.
#include "platform/screen.h"

#include <charconv>
#include <vector>

#include "platform/cp437.h"
#include "platform/run_time_error.h"
#include "platform/words.h"

namespace platform {
namespace {

// Row by row from 1-based coordinates: (1,1) gives 0, (2,1) gives 80 and (25,80) gives 1999. The
// range is not checked here, so callers must keep to it.
constexpr std::size_t index_of(int row, int column) {
  return static_cast<std::size_t>((row - 1) * Screen::columns + (column - 1));
}

// Setters call this before they store anything, so a refused value leaves the screen as it was.
void check(bool valid, const char* what) {
  if (!valid) throw RunTimeError(error_code::illegal_function_call, what);
}

// The first line of a saved screen; the number changes with the layout.
constexpr std::string_view state_magic = "KARVO SCREEN STATE 1";
// 2 pages x 25 rows x 80 columns x 2 bytes = 8000.
constexpr std::size_t cell_bytes = static_cast<std::size_t>(Screen::pages) * Screen::rows * Screen::columns * 2;

// A whole number in `low`..`high` written as decimal digits, else nothing.
std::optional<int> number_in(std::string_view word, int low, int high) {
  int value = 0;
  const auto [next, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" is refused by the
  // comparison with the word's end. A number too large for an int comes back as an error.
  if (word.empty() || error != std::errc{} || next != word.data() + word.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

Screen::Screen() = default;

void Screen::set_page(int page) {
  check(page >= 0 && page < pages, "display page out of range");
  // Only the index changes: cells, cursor and pending wrap wait in each page's own state, while
  // colours and text window are shared by both pages.
  active_page_ = page;
  ++version_;
}

void Screen::set_colors(int foreground, int background) {
  check(foreground >= 0 && foreground <= 31, "foreground colour out of range");
  check(background >= 0 && background <= 15, "background colour out of range");
  // No version bump: cells already on the page keep their attributes, and the new colours show
  // only in what is written next.
  foreground_ = foreground;
  background_ = background;
}

void Screen::set_foreground(int foreground) {
  check(foreground >= 0 && foreground <= 31, "foreground colour out of range");
  foreground_ = foreground;
}

std::uint8_t Screen::attribute() const {
  // Foreground 30 on background 9 gives 1*16 + 14 = 0x1E, and the blink bit makes it 0x9E.
  int a = (background_ & 7) * 16 + (foreground_ & 15);
  if (foreground_ >= 16) a |= 0x80;
  return static_cast<std::uint8_t>(a);
}

void Screen::set_window(int top, int bottom) {
  check(top >= 1 && top <= bottom && bottom <= rows, "text window out of range");
  window_top_ = top;
  window_bottom_ = bottom;
  // Only the active page's cursor moves into the new window; the other page's cursor may be left
  // outside it.
  auto& p = current();
  p.row = top;
  p.column = 1;
  p.wrap_pending = false;
  ++version_;
}

int Screen::window_top() const { return window_top_; }
int Screen::window_bottom() const { return window_bottom_; }

// Blanks count as written, so a backend paints them. Cursor and version are left to the callers.
void Screen::clear_rows(int top, int bottom) {
  auto& p = current();
  const Cell blank{' ', attribute()};
  for (int r = top; r <= bottom; ++r) {
    for (int c = 1; c <= columns; ++c) {
      p.cells[index_of(r, c)] = blank;
      p.written.set(index_of(r, c));
    }
  }
}

void Screen::clear_window() {
  clear_rows(window_top_, window_bottom_);
  auto& p = current();
  p.row = window_top_;
  p.column = 1;
  p.wrap_pending = false;
  ++version_;
}

void Screen::clear_all() {
  clear_rows(1, rows);
  auto& p = current();
  // The cursor goes to the window's top, not the screen's: with a window of rows 5 to 20 it lands
  // on row 5.
  p.row = window_top_;
  p.column = 1;
  p.wrap_pending = false;
  ++version_;
}

void Screen::locate(int row, int column) {
  // Any row of the screen will do, also one outside the text window; new_line copes with a cursor
  // there.
  check(row >= 1 && row <= rows, "cursor row out of range");
  check(column >= 1 && column <= columns, "cursor column out of range");
  auto& p = current();
  p.row = row;
  p.column = column;
  p.wrap_pending = false;
  ++version_;
}

int Screen::cursor_row() const { return current().row; }
int Screen::cursor_column() const { return current().column; }

void Screen::scroll_up() {
  auto& p = current();
  // Going from the top down, each row is copied before it is overwritten. A window of one row
  // skips the loop and is just cleared.
  for (int r = window_top_; r < window_bottom_; ++r) {
    for (int c = 1; c <= columns; ++c) {
      p.cells[index_of(r, c)] = p.cells[index_of(r + 1, c)];
      // The flag travels with its cell, so a cell the program never touched stays unpainted after
      // it moves.
      p.written[index_of(r, c)] = p.written[index_of(r + 1, c)];
    }
  }
  clear_rows(window_bottom_, window_bottom_);
  // Serials go on counting when old entries are dropped: after 65 scrolls the log holds 2 to 65,
  // so a reader can tell that it missed one.
  scrolls_.push_back({++scroll_serial_, active_page_, window_top_, window_bottom_});
  if (scrolls_.size() > scroll_log_size) scrolls_.pop_front();
}

void Screen::new_line() {
  auto& p = current();
  p.column = 1;
  p.wrap_pending = false;
  // Only the window's last row scrolls. From any other row, above or below the window, the cursor
  // just moves down until row 25.
  if (p.row == window_bottom_) {
    scroll_up();
  } else if (p.row < rows) {
    ++p.row;
  }
  // A cursor on row 25 below the window stays there: only the window scrolls.
  ++version_;
}

void Screen::put(std::uint8_t c) {
  auto& p = current();
  // The wrap put off at column 80 happens here, before the character is placed, and may scroll the
  // window.
  if (p.wrap_pending) new_line();
  p.cells[index_of(p.row, p.column)] = Cell{c, attribute()};
  p.written.set(index_of(p.row, p.column));
  // The column stays 80 and the flag alone records that the row is full, so index_of never sees
  // column 81.
  if (p.column == columns) {
    p.wrap_pending = true;
  } else {
    ++p.column;
  }
  ++version_;
}

void Screen::write(std::string_view cp437) {
  for (char c : cp437) put(static_cast<std::uint8_t>(c));
}

void Screen::print_piece(std::string_view cp437) {
  const auto& p = current();
  // At column 75 there is room for 6 characters: a piece of 6 stays, one of 7 moves to the next
  // line. A piece longer than 80 starts there and wraps in put.
  const auto room = static_cast<std::size_t>(columns - p.column + 1);
  if (!cp437.empty() && !p.wrap_pending && p.column != 1 && cp437.size() > room) new_line();
  write(cp437);
}

void Screen::next_zone() {
  if (current().wrap_pending) new_line();
  const int column = current().column;
  // Zones start at columns 1, 15, 29, 43, 57 and 71. Column 14 leads to 15, column 15 to 29, and
  // column 71 to 85, which is past the edge. The gap is filled with blanks that overwrite what
  // stood there.
  const int next = ((column - 1) / zone_width + 1) * zone_width + 1;
  if (next > columns) {  // past the last zone (columns 71-80)
    new_line();
    return;
  }
  while (current().column < next) put(' ');
}

void Screen::erase_back() {
  auto& p = current();
  if (p.wrap_pending) {
    p.wrap_pending = false;  // the last character stands in column 80
  } else if (p.column > 1) {
    --p.column;
  } else if (p.row > window_top_) {
    --p.row;
    p.column = columns;
  } else {
    // At column 1 of the window's first row, or of a row above it, nothing is erased and the
    // version stays.
    return;
  }
  p.cells[index_of(p.row, p.column)] = Cell{' ', attribute()};
  p.written.set(index_of(p.row, p.column));
  ++version_;
}

void Screen::handle_csi(char final_byte) {
  auto& p = current();
  // Clear-screen from a child empties the text window only, so rows outside it survive; cursor
  // home likewise means the window's top.
  if (final_byte == 'J' && escape_parameters_ == "2") {
    clear_window();
  } else if ((final_byte == 'H' || final_byte == 'f') &&
             (escape_parameters_.empty() || escape_parameters_ == "1;1")) {
    p.row = window_top_;
    p.column = 1;
    p.wrap_pending = false;
    ++version_;
  }
  // Other sequences (colours, erase line...) are dropped rather than shown.
}

void Screen::write_program_output(std::string_view cp437) {
  for (char ch : cp437) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (escape_ == Escape::escape) {
      if (c == '[') {
        escape_ = Escape::csi;
        escape_parameters_.clear();
        continue;
      }
      // The byte after the ESC is then handled as usual below: ESC A prints A, and a second ESC
      // starts a new sequence.
      escape_ = Escape::none;  // not a sequence we know: the ESC is dropped
    } else if (escape_ == Escape::csi) {
      if (c >= 0x20 && c <= 0x3F) {
        // Further parameter bytes are swallowed but not kept, so an endless sequence cannot grow
        // the string.
        if (escape_parameters_.size() < 32) escape_parameters_ += static_cast<char>(c);
        continue;
      }
      escape_ = Escape::none;
      if (c >= 0x40 && c <= 0x7E) {
        handle_csi(static_cast<char>(c));
        continue;
      }
      // A control byte breaks the sequence off and counts on its own.
    }
    auto& p = current();
    switch (c) {
      case 0x1B:
        escape_ = Escape::escape;
        break;
      case '\r':
        // Clearing the pending wrap makes a full row followed by CR LF move down one row, not two.
        p.column = 1;
        p.wrap_pending = false;
        ++version_;
        break;
      case '\n':
        new_line();
        break;
      case '\b':
        // Moves back without erasing. With a wrap pending the cursor already stands on column 80,
        // so only the flag goes.
        if (p.wrap_pending) {
          p.wrap_pending = false;
        } else if (p.column > 1) {
          --p.column;
        }
        ++version_;
        break;
      case '\t':
        // At least one blank is written, then more up to the next stop: column 9 leads to 17. The
        // wrap test ends a tab begun at column 73 or later at the row's end; otherwise it would
        // run on into the next row.
        do {
          put(' ');
        } while (!current().wrap_pending && (current().column - 1) % 8 != 0);
        break;
      case '\a':
        break;
      default:
        put(c);
    }
  }
}

std::uint8_t Screen::character_at(int row, int column) const {
  check(row >= 1 && row <= rows && column >= 1 && column <= columns, "screen position out of range");
  return current().cells[index_of(row, column)].character;
}

std::uint8_t Screen::attribute_at(int row, int column) const {
  check(row >= 1 && row <= rows && column >= 1 && column <= columns, "screen position out of range");
  return current().cells[index_of(row, column)].attribute;
}

const Screen::Page& Screen::page_cells(int page) const {
  check(page >= 0 && page < pages, "display page out of range");
  return page_state_[page].cells;
}

// Page, row and column must be in range; they are not checked here.
bool Screen::written(int page, int row, int column) const {
  return page_state_[page].written[index_of(row, column)];
}

std::string Screen::to_bytes() const {
  // Text lines come first and raw cells last, because a cell may hold any byte, a line feed too. A
  // half-received escape sequence is not saved.
  std::string out(state_magic);
  out += "\npage " + std::to_string(active_page_) + " colors " + std::to_string(foreground_) + " " +
         std::to_string(background_) + " window " + std::to_string(window_top_) + " " +
         std::to_string(window_bottom_) + "\n";
  for (const auto& p : page_state_) {
    out += "cursor " + std::to_string(p.row) + " " + std::to_string(p.column) + " " +
           (p.wrap_pending ? "1" : "0") + "\n";
  }
  out.reserve(out.size() + cell_bytes);
  for (const auto& p : page_state_) {
    for (const Cell& cell : p.cells) {
      out += static_cast<char>(cell.character);
      out += static_cast<char>(cell.attribute);
    }
  }
  return out;
}

std::optional<Screen> Screen::from_bytes(std::string_view bytes) {
  // Header lines first, then the cells; every value is checked so that a
  // damaged file can never put the cursor or window outside the screen.
  auto next_line = [&bytes]() -> std::optional<std::string_view> {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = bytes.substr(0, end);
    // Each call cuts its line off `bytes`, so after the last header line only the cells remain.
    bytes.remove_prefix(end + 1);
    return line;
  };
  const auto magic = next_line();
  if (!magic || *magic != state_magic) return std::nullopt;
  const auto general_line = next_line();
  if (!general_line) return std::nullopt;
  // "page P colors F B window T B"
  const auto general = split_words(*general_line, WordBreaks::each_space);
  if (general.size() != 8 || general[0] != "page" || general[2] != "colors" || general[5] != "window")
    return std::nullopt;
  const auto page = number_in(general[1], 0, pages - 1);
  const auto foreground = number_in(general[3], 0, 31);
  const auto background = number_in(general[4], 0, 15);
  const auto top = number_in(general[6], 1, rows);
  const auto bottom = number_in(general[7], 1, rows);
  if (!page || !foreground || !background || !top || !bottom || *top > *bottom) return std::nullopt;

  // Filled as a local copy: when a later line proves bad, the half-filled screen is dropped and
  // the caller gets nothing.
  Screen screen;
  screen.active_page_ = *page;
  screen.foreground_ = *foreground;
  screen.background_ = *background;
  screen.window_top_ = *top;
  screen.window_bottom_ = *bottom;
  for (auto& p : screen.page_state_) {
    // "cursor ROW COLUMN WRAP", one line a page.
    const auto line = next_line();
    if (!line) return std::nullopt;
    const auto cursor = split_words(*line, WordBreaks::each_space);
    if (cursor.size() != 4 || cursor[0] != "cursor") return std::nullopt;
    const auto row = number_in(cursor[1], 1, rows);
    const auto column = number_in(cursor[2], 1, columns);
    const auto wrap = number_in(cursor[3], 0, 1);
    if (!row || !column || !wrap) return std::nullopt;
    p.row = *row;
    p.column = *column;
    p.wrap_pending = *wrap == 1;
  }
  // The size must match exactly, which refuses cut files and trailing bytes and keeps `at` within
  // `bytes` below.
  if (bytes.size() != cell_bytes) return std::nullopt;
  std::size_t at = 0;
  for (auto& p : screen.page_state_) {
    for (Cell& cell : p.cells) {
      cell.character = static_cast<std::uint8_t>(bytes[at++]);
      cell.attribute = static_cast<std::uint8_t>(bytes[at++]);
    }
  }
  return screen;
}

std::string Screen::text_snapshot(int page) const {
  const auto& cells = page_cells(page);
  std::string out;
  // A CP437 character takes at most 3 bytes in UTF-8; the extra one is the line end.
  out.reserve(rows * (columns * 3 + 1));
  std::string row_bytes(columns, ' ');
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) row_bytes[c - 1] = static_cast<char>(cells[index_of(r, c)].character);
    out += cp437_to_utf8(row_bytes);
    out += '\n';
  }
  return out;
}

std::string Screen::attribute_snapshot(int page) const {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto& cells = page_cells(page);
  std::string out;
  out.reserve(rows * (columns * 2 + 1));
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const auto a = cells[index_of(r, c)].attribute;
      // Blink and background come first, then the foreground: 0x9E is written as "9E".
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
