#pragma once
// A model of the PC colour text screen as a DOS text program sees it: two
// display pages of 80 x 25 cells (a CP437 byte and an attribute), a text
// window of rows that scrolls, the cursor, colours, clearing, the character
// at a cell read back, and the print rules. Rows and columns are 1-based.
// The model knows nothing of terminals; a backend shows it.
#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;  // background*16 + foreground (blink: bit 7)
  bool operator==(const Cell&) const = default;
};

// A colour pair, F on B: foreground 0-31 (16 and up blinking), background 0-15.
struct Colours {
  int foreground;
  int background;
};

class Screen {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;
  static constexpr int pages = 2;
  static constexpr int zone_width = 14;

  using Page = std::array<Cell, rows * columns>;

  Screen();

  // SCREEN 0,,p,p: the page written to and the page shown, both at once.
  // Each page keeps its own cursor.
  void set_page(int page);
  int page() const { return active_page_; }

  // Colours F on B: foreground 0-31 (16 and up blink), background 0-15 (shown
  // modulo 8). The attribute of a cell is (b AND 7)*16 + (f AND 15), with
  // bit 7 set for a blinking foreground.
  void set_colors(int foreground, int background);
  void set_colors(Colours colours) { set_colors(colours.foreground, colours.background); }
  void set_foreground(int foreground);  // the background stays
  std::uint8_t attribute() const;

  // The text window: rows top to bottom; the cursor goes to (top, 1).
  void set_window(int top, int bottom);
  int window_top() const;
  int window_bottom() const;

  // Clears the text window in the current colours; cursor to the
  // window's first row, column 1.
  void clear_window();
  // Clears all 25 rows of the active page, whatever the text window.
  void clear_all();

  // Puts the cursor at row, column.
  void locate(int row, int column);
  int cursor_row() const;
  int cursor_column() const;  // POS(0)
  // True once column 80 has been written and until the next character or
  // cursor move: the cursor still reports column 80, but what comes next
  // starts on the next row.
  bool wrap_pending() const { return current().wrap_pending; }

  // Writes characters at the cursor without a line end; past column 80 the
  // text goes on at column 1 of the next row, scrolling the window at its
  // bottom. The wrap of a full row is deferred until the next character, so
  // writing column 80 of the last row does not scroll.
  void write(std::string_view cp437);
  // Ends the line: column 1 of the next row, scrolling at the window bottom.
  void new_line();

  // PRINT piece rules: a piece that does not fit in the rest of the line
  // starts on the next line, unless the cursor is in column 1.
  void print_piece(std::string_view cp437);
  // PRINT's comma: to the start of the next 14-column print zone.
  void next_zone();
  // Handles CR, LF, BS, TAB and BEL of a text program's output, writing
  // the rest as characters (output of child programs lands here).
  void write_program_output(std::string_view cp437);

  // Backspace with erase, for line input: the cursor goes back one cell
  // (to column 80 of the row above from column 1, never above the window),
  // and that cell becomes a blank in the current colours.
  void erase_back();

  // SCREEN(row, column) on the active page.
  std::uint8_t character_at(int row, int column) const;
  std::uint8_t attribute_at(int row, int column) const;

  const Page& page_cells(int page) const;
  int shown_page() const { return active_page_; }

  // Snapshots of a page: 25 lines of 80 characters (CP437 as UTF-8) and 25
  // lines of 160 hexadecimal digits (two per cell), each line ending in "\n".
  std::string text_snapshot(int page) const;
  std::string attribute_snapshot(int page) const;

  // The whole screen as bytes: both pages' cells, each page's cursor and
  // pending wrap, the active page, the colours and the text window. This is
  // how the screen is handed from one program to the next (see
  // screen_state.h). from_bytes gives nothing for bytes that are not such a
  // state (a broken, cut or foreign file); what it gives has no cell marked
  // as written and no recent scrolls, as a model fresh at a program's start.
  std::string to_bytes() const;
  static std::optional<Screen> from_bytes(std::string_view bytes);

  // Change tracking for backends: bumped on every change of any cell,
  // cursor or page.
  std::uint64_t version() const { return version_; }

  // Whether the program has put something into a cell of a page (written,
  // cleared or scrolled into it) since start. A terminal backend paints only
  // such cells, so that a program that never clears the screen leaves the
  // text already on the terminal alone.
  bool written(int page, int row, int column) const;

  // The recent scrolls of a text window, oldest first, at most
  // scroll_log_size of them; a backend replays them on the terminal instead
  // of repainting the rows that moved. Serials count all scrolls so far.
  struct Scroll {
    std::uint64_t serial = 0;
    int page = 0;
    int top = 1;
    int bottom = rows;
  };
  static constexpr std::size_t scroll_log_size = 64;
  const std::deque<Scroll>& recent_scrolls() const { return scrolls_; }
  std::uint64_t scroll_count() const { return scroll_serial_; }

 private:
  struct PageState {
    Page cells;
    std::bitset<rows * columns> written;
    int row = 1;
    int column = 1;
    bool wrap_pending = false;
  };
  // Where an escape sequence in a child program's output has got to; kept
  // across calls, since output arrives in pieces of any size.
  enum class Escape { none, escape, csi };

  void put(std::uint8_t c);
  void scroll_up();
  void clear_rows(int top, int bottom);
  void handle_csi(char final_byte);
  PageState& current() { return page_state_[active_page_]; }
  const PageState& current() const { return page_state_[active_page_]; }

  std::array<PageState, pages> page_state_;
  int active_page_ = 0;
  int foreground_ = 7;
  int background_ = 0;
  int window_top_ = 1;
  int window_bottom_ = rows;
  std::uint64_t version_ = 0;
  std::deque<Scroll> scrolls_;
  std::uint64_t scroll_serial_ = 0;
  Escape escape_ = Escape::none;
  std::string escape_parameters_;
};

}  // namespace platform
