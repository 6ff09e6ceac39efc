#pragma once
// A world's board on the whole 80 x 25 text screen, as the game's screen
// has it: the board on the left 60 columns, and in the 20 columns at the
// right the game's sidebar, here carrying what the collection knows of the
// world (its name, title, the board shown and its saved games). One picture
// for every place that shows a world: `karvo show` in a terminal and the
// menu's view on its own screen.
#include <optional>
#include <string>
#include <vector>

#include "zzt/board_drawing.h"
#include "zzt/world_format.h"

namespace world_format {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr int sidebar_width = screen_columns - board_width;

// What the sidebar says, in code page 437. Long texts are wrapped at
// blanks onto the sidebar's lines; what does not fit is cut.
struct SidebarText {
  std::string name;  // the world's menu name, or the file's name
  bool saved_game = false;
  std::string world;  // of a saved game: the world it belongs to (its header name)
  std::string title;  // empty: none
  int board_number = 0;
  std::string board_name;
  // Of a world of the collection: the names of its saved games (none for
  // a world file from elsewhere, whose saved games are not known).
  std::optional<std::vector<std::string>> saved_games;
};

// The 2000 cells, row by row from the top left.
std::vector<Cell> draw_world_screen(const Board& board, PlayerTile player, const SidebarText& text);

}  // namespace world_format
