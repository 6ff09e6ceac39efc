/*
 * Composes one 80 x 25 picture from a drawn board and the texts beside it. draw_world_screen
 * copies the board's cells to the left, then lets a Sidebar write into the same cells on the
 * right. The Sidebar keeps the next free row and moves it down with each text, so the order of the
 * calls is the order on the screen, and what comes after the last row is dropped.
 */
#include "zzt/world_screen.h"

#include <string_view>

namespace world_format {

namespace {

// The sidebar's colours, as the game's: white on blue, its labels yellow on
// blue, the game's name black on grey.
constexpr std::uint8_t sidebar_colour = 0x1F;
constexpr std::uint8_t label_colour = 0x1E;
constexpr std::uint8_t banner_colour = 0x70;
constexpr int first_column = board_width + 1;  // 61, 1-based
constexpr int text_width = sidebar_width - 2;  // a text keeps a column free on each side

// Writes through a reference to the caller's cells, which must already number 2000 and must
// outlive it. row_ is the next free row, 1-based; beyond 25 the sidebar is full.
class Sidebar {
 public:
  explicit Sidebar(std::vector<Cell>& cells) : cells_(cells) {
    for (int row = 1; row <= screen_rows; ++row)
      for (int column = first_column; column <= screen_columns; ++column)
        at(row, column) = {' ', sidebar_colour};
    write(1, first_column, "    - - - - -", sidebar_colour);
    write(2, first_column + 1, "      ZZT      ", banner_colour);
    write(3, first_column, "    - - - - -", sidebar_colour);
  }

  bool full() const { return row_ > screen_rows; }
  // Can be below zero, since skip_line moves on without a check; ask full() before relying on it.
  int rows_left() const { return screen_rows - row_ + 1; }
  void skip_line() { ++row_; }

  // A label on a line of its own, then the text wrapped onto at most
  // `most_lines` lines below it.
  void section(std::string_view heading, std::string_view text, int most_lines) {
    if (full()) return;
    label(heading);
    line_list(wrapped(text, most_lines));
    skip_line();
  }

  void label(std::string_view heading) {
    if (!full()) write(row_++, first_column + 1, heading, label_colour);
  }

  void line_list(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (full()) return;
      write(row_++, first_column + 2, line, sidebar_colour);
    }
  }

 private:
  Cell& at(int row, int column) {
    // Row 5, column 61 is cell 4 * 80 + 60 = 380. No bounds are checked here: label and line_list
    // watch the row, write the column.
    return cells_[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
  }
  void write(int row, int column, std::string_view text, std::uint8_t colour) {
    for (char c : text) {
      if (column > screen_columns) return;
      at(row, column++) = {static_cast<std::uint8_t>(c), colour};
    }
  }

  // The text in lines of at most text_width, broken at blanks where it can.
  static std::vector<std::string> wrapped(std::string_view text, int most_lines) {
    std::vector<std::string> lines;
    while (!text.empty() && static_cast<int>(lines.size()) < most_lines) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      if (text.empty()) break;
      std::size_t cut = std::min<std::size_t>(text.size(), text_width);
      if (cut < text.size()) {
        // Looks one character past the width, so a word that ends exactly at column 18 of the line
        // stays whole. "The Caves of the Lost King" has its last blank within 19 characters at 16
        // and gives "The Caves of the" and "Lost King". A word with no blank in reach is cut at
        // 18.
        const std::size_t blank = text.substr(0, text_width + 1).rfind(' ');
        if (blank != std::string_view::npos && blank > 0) cut = blank;
      }
      std::string line(text.substr(0, cut));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      text.remove_prefix(cut);
    }
    return lines;
  }

  std::vector<Cell>& cells_;
  int row_ = 5;
};

}  // namespace

std::vector<Cell> draw_world_screen(const Board& board, PlayerTile player,
                                    const SidebarText& text) {
  std::vector<Cell> cells(static_cast<std::size_t>(screen_columns * screen_rows));
  const std::vector<Cell> board_cells = draw_board(board, player);
  // Copied cell by cell because the rows differ in length: the board's second row starts at 60 in
  // its own cells and at 80 on the screen.
  for (int y = 0; y < board_height; ++y)
    for (int x = 0; x < board_width; ++x)
      cells[static_cast<std::size_t>(y * screen_columns + x)] =
          board_cells[static_cast<std::size_t>(y * board_width + x)];

  Sidebar sidebar(cells);
  // The line limits keep room for the saved games: with 2 lines of name, 3 of title and 3 of board
  // name, their label falls on row 19 and 6 rows remain.
  sidebar.section(text.saved_game ? "Saved game:" : "World:", text.name, 2);
  if (text.saved_game)
    sidebar.section("Of the world:", text.world.empty() ? "(none named)" : text.world, 1);
  if (!text.title.empty()) sidebar.section("Title:", text.title, 3);
  sidebar.section("Board " + std::to_string(text.board_number) + ":", text.board_name, 3);
  // An absent list leaves the section out, while an empty one shows "(none)". As the sidebar is
  // not full here, the label leaves rows_left at 0 or more, and the cast to an unsigned size below
  // cannot wrap.
  if (!text.saved_game && text.saved_games && !sidebar.full()) {
    sidebar.label("Saved games:");
    std::vector<std::string> names = *text.saved_games;
    if (names.empty()) names.push_back("(none)");
    // What does not fit is counted on the last line.
    const auto room = static_cast<std::size_t>(sidebar.rows_left());
    if (room > 0 && names.size() > room) {
      // One row goes to the count itself: with room for 6 and 9 names, 5 are shown and the last
      // line says "and 4 more".
      const std::size_t more = names.size() - (room - 1);
      names.resize(room - 1);
      names.push_back("and " + std::to_string(more) + " more");
    }
    sidebar.line_list(names);
  }
  return cells;
}

}  // namespace world_format
