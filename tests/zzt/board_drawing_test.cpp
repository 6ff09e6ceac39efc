// How the game draws each element: a board laid out tile by tile, with the
// status elements some elements are drawn from, against the characters and
// colours the game shows for them.
#include "zzt/board_drawing.h"

#include <gtest/gtest.h>

#include <vector>

#include "zzt/world_format.h"

namespace {

namespace wf = world_format;

wf::Board empty_board() {
  wf::Board board;
  board.tiles.assign(wf::tile_count, wf::Tile{0, 0});
  return board;
}

void put(wf::Board& board, int x, int y, wf::Tile tile) {
  board.tiles[static_cast<std::size_t>((y - 1) * wf::board_width + x - 1)] = tile;
}

wf::Cell cell_at(const std::vector<wf::Cell>& cells, int x, int y) {
  return cells[static_cast<std::size_t>((y - 1) * wf::board_width + x - 1)];
}

wf::Stat stat_at(int x, int y) {
  wf::Stat stat;
  stat.x = x;
  stat.y = y;
  return stat;
}

TEST(BoardDrawing, EachElementAsTheGameDrawsIt) {
  struct Case {
    const char* what;
    wf::Tile tile;
    wf::Cell drawn;
    int step_x = 0, step_y = 0, p1 = 0;  // its stat's, when it has one
    bool stat = false;
  };
  const std::vector<Case> cases = {
      {"empty, whatever its colour byte", {0, 0x4E}, {' ', 0x0F}},
      {"player", {4, 0x1F}, {2, 0x1F}},
      {"ammo", {5, 0x03}, {132, 0x03}},
      {"gem", {7, 0x0D}, {4, 0x0D}},
      {"key, blinking", {8, 0x8C}, {12, 0x8C}},
      {"door", {9, 0x4F}, {10, 0x4F}},
      {"passage", {11, 0x1F}, {240, 0x1F}},
      {"energizer", {14, 0x05}, {127, 0x05}},
      {"water", {19, 0x9F}, {176, 0x9F}},
      {"solid wall", {21, 0x0E}, {219, 0x0E}},
      {"normal wall", {22, 0x0E}, {178, 0x0E}},
      {"breakable wall", {23, 0x0B}, {177, 0x0B}},
      {"slider east-west", {26, 0x0A}, {29, 0x0A}},
      {"invisible wall", {28, 0x0E}, {' ', 0x0E}},
      {"blink wall", {29, 0x0C}, {206, 0x0C}},
      {"blink ray north-south", {43, 0x0C}, {186, 0x0C}},
      {"centipede segment", {45, 0x09}, {'O', 0x09}},
      {"star at the first tick", {15, 0x0C}, {179, 0x0C}},
      {"conveyor clockwise at the first tick", {16, 0x0B}, {179, 0x0B}},
      {"conveyor counter-clockwise at the first tick", {17, 0x0B}, {'\\', 0x0B}},
      {"spinning gun at the first tick", {39, 0x0A}, {24, 0x0A}},
      {"blue text: the colour byte is the character", {47, 'H'}, {'H', 0x1F}},
      {"brown text", {52, 'i'}, {'i', 0x6F}},
      {"white text", {53, 0xDB}, {0xDB, 0x0F}},
      {"object: the character its author chose", {36, 0x0E}, {1, 0x0E}, 0, 0, 1, true},
      {"object without a stat", {36, 0x0E}, {0, 0x0E}},
      {"duplicator P1 3", {12, 0x0F}, {248, 0x0F}, 0, 0, 3, true},
      {"duplicator P1 9", {12, 0x0F}, {250, 0x0F}, 0, 0, 9, true},
      {"bomb unlit", {13, 0x0F}, {11, 0x0F}, 0, 0, 1, true},
      {"bomb counting down", {13, 0x0F}, {'7', 0x0F}, 0, 0, 7, true},
      {"pusher east", {40, 0x0F}, {16, 0x0F}, 1, 0, 0, true},
      {"pusher west", {40, 0x0F}, {17, 0x0F}, -1, 0, 0, true},
      {"pusher north", {40, 0x0F}, {30, 0x0F}, 0, -1, 0, true},
      {"pusher south", {40, 0x0F}, {31, 0x0F}, 0, 1, 0, true},
      {"transporter north", {30, 0x0F}, {'^', 0x0F}, 0, -1, 0, true},
      {"transporter south", {30, 0x0F}, {'v', 0x0F}, 0, 1, 0, true},
      {"transporter west", {30, 0x0F}, {'(', 0x0F}, -1, 0, 0, true},
      {"transporter east", {30, 0x0F}, {')', 0x0F}, 1, 0, 0, true},
      {"transporter with a step the game never writes", {30, 0x0F}, {'v', 0x0F}, 0, 300, 0, true},
      {"an element the game does not have", {200, 0x2A}, {'?', 0x2A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wf::Board board = empty_board();
    put(board, 10, 5, c.tile);
    if (c.stat) {
      // A stat elsewhere first: the tile's own is the one that counts.
      board.stats.push_back(stat_at(11, 5));
      wf::Stat stat = stat_at(10, 5);
      stat.step_x = c.step_x;
      stat.step_y = c.step_y;
      stat.p1 = static_cast<std::uint8_t>(c.p1);
      board.stats.push_back(stat);
    }
    EXPECT_EQ(cell_at(wf::draw_board(board, wf::PlayerTile::drawn), 10, 5), c.drawn);
  }
}

TEST(BoardDrawing, LinesJoinLinesAndTheBoardEdge) {
  wf::Board board = empty_board();
  constexpr wf::Tile line{31, 0x0F};
  // A T of lines: across row 10 from X 5 to 7, down from X 6 to row 12.
  for (int x = 5; x <= 7; ++x) put(board, x, 10, line);
  put(board, 6, 11, line);
  put(board, 6, 12, line);
  put(board, 20, 20, line);  // alone
  put(board, 1, 1, line);    // the corner: outside counts as edge
  put(board, 30, 1, line);   // the top row, a board edge tile below it
  put(board, 30, 2, {1, 0x00});
  const auto cells = wf::draw_board(board, wf::PlayerTile::drawn);
  struct Joined {
    int x, y;
    int character;  // by the neighbours joined: north 1, south 2, west 4, east 8
  };
  const std::vector<Joined> expected = {
      {5, 10, 198},   // east: 8
      {6, 10, 203},   // south, west, east: 14
      {7, 10, 181},   // west: 4
      {6, 11, 186},   // north, south: 3
      {6, 12, 208},   // north: 1
      {20, 20, 249},  // none: 0
      {1, 1, 188},    // north and west outside the board: 5
      {30, 1, 186},   // north outside, south the edge tile: 3
  };
  for (const Joined& j : expected)
    EXPECT_EQ(cell_at(cells, j.x, j.y).character, j.character) << j.x << "," << j.y;
  EXPECT_EQ(cell_at(cells, 30, 2), (wf::Cell{' ', 0x00}));  // the board edge itself: a blank
}

TEST(BoardDrawing, TheTitleScreenShowsThePlayersTileAsABlankAndADarkBoardLit) {
  wf::Board board = empty_board();
  board.dark = true;
  put(board, 30, 12, {4, 0x1F});
  put(board, 40, 12, {4, 0x1F});  // a second player tile, without the player's stat
  put(board, 31, 12, {22, 0x0E});
  board.stats.push_back(stat_at(30, 12));

  const auto title = wf::draw_board(board, wf::PlayerTile::title_screen);
  EXPECT_EQ(cell_at(title, 30, 12),
            (wf::Cell{' ', 0x07}));  // a monitor: a blank in the monitor's own colour
  EXPECT_EQ(cell_at(title, 40, 12), (wf::Cell{2, 0x1F}));
  EXPECT_EQ(cell_at(title, 31, 12), (wf::Cell{178, 0x0E}));  // lit, not 176 in grey

  const auto played = wf::draw_board(board, wf::PlayerTile::drawn);
  EXPECT_EQ(cell_at(played, 30, 12), (wf::Cell{2, 0x1F}));
}

}  // namespace
