#include "zzt/board_drawing.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace world_format {

namespace {

namespace element {
constexpr std::uint8_t empty = 0, board_edge = 1, monitor = 3, player = 4, duplicator = 12,
                       bomb = 13, star = 15, conveyor_clockwise = 16,
                       conveyor_counter_clockwise = 17, transporter = 30, line = 31, object = 36,
                       spinning_gun = 39, pusher = 40, blue_text = 47, white_text = 53;
}  // namespace element

constexpr std::uint8_t empty_colour = 0x0F;
constexpr std::uint8_t white_text_colour = 0x0F;
// The monitor that stands in for the player on the title screen is drawn
// in its own colour, grey on black, not in the colour of the player's tile.
constexpr std::uint8_t monitor_colour = 0x07;
// What an element of a number the game does not know is drawn as.
constexpr std::uint8_t unknown_character = '?';

// The character of each element drawn by a fixed character; 0 marks the
// elements drawn by a rule of their own (and element 46, which the game
// does not use, is a blank).
constexpr std::array<std::uint8_t, 47> fixed_characters = {
    ' ', ' ', ' ', ' ', 2,   132, 157, 4,   12,  10,  232, 240, 0,   0,   127, 0,
    0,   0,   248, 176, 176, 219, 178, 177, 254, 18,  29,  178, ' ', 206, 0,   0,
    '*', 205, 153, 5,   0,   '*', '^', 0,   0,   234, 227, 186, 233, 'O', ' '};

// A line's character by the neighbours it joins: north 1, south 2, west 4, east 8.
constexpr std::array<std::uint8_t, 16> line_characters = {249, 208, 210, 186, 181, 188, 187, 185,
                                                          198, 200, 201, 204, 205, 202, 203, 206};

// A transporter's characters at the first tick, by its step of -1, 0 or 1
// (1-based positions 1, 3 and 5 of the game's animation strings).
constexpr std::string_view transporter_north_south = "^~^-v_v-";
constexpr std::string_view transporter_east_west = "(<(\xB3)>)\xB3";

std::uint8_t duplicator_character(std::uint8_t p1) {
  switch (p1) {
    case 2:
      return 249;
    case 3:
      return 248;
    case 4:
      return 111;
    case 5:
      return 79;
    default:
      return 250;
  }
}

std::uint8_t transporter_character(const Stat& stat) {
  auto at_step = [](std::string_view characters, int step) {
    return static_cast<std::uint8_t>(
        characters[static_cast<std::size_t>(std::clamp(step, -1, 1) * 2 + 2)]);
  };
  if (stat.step_x == 0) return at_step(transporter_north_south, stat.step_y);
  return at_step(transporter_east_west, stat.step_x);
}

std::uint8_t pusher_character(const Stat& stat) {
  if (stat.step_x == 1) return 16;
  if (stat.step_x == -1) return 17;
  if (stat.step_y == -1) return 30;
  return 31;
}

// A neighbour joins a line when it is a line or a board edge; outside the
// board is edge.
bool joins_line(const Board& board, int x, int y) {
  if (x < 1 || y < 1 || x > board_width || y > board_height) return true;
  const std::uint8_t e = board.tile(x, y).element;
  return e == element::line || e == element::board_edge;
}

std::uint8_t line_character(const Board& board, int x, int y) {
  const int index = (joins_line(board, x, y - 1) ? 1 : 0) | (joins_line(board, x, y + 1) ? 2 : 0) |
                    (joins_line(board, x - 1, y) ? 4 : 0) | (joins_line(board, x + 1, y) ? 8 : 0);
  return line_characters[static_cast<std::size_t>(index)];
}

Cell draw_tile(const Board& board, int x, int y) {
  static const Stat no_stat;
  const Tile tile = board.tile(x, y);
  const std::uint8_t e = tile.element;
  if (e == element::empty) return {' ', empty_colour};
  if (e >= element::blue_text && e < element::white_text)
    return {tile.colour, static_cast<std::uint8_t>((e - element::blue_text + 1) * 16 + 0x0F)};
  if (e == element::white_text) return {tile.colour, white_text_colour};
  if (e > element::white_text) return {unknown_character, tile.colour};

  // The elements drawn from their status element; without one, from a stat
  // of zeros.
  const Stat* found = board.stat_at(x, y);
  const Stat& stat = found ? *found : no_stat;
  switch (e) {
    case element::duplicator:
      return {duplicator_character(stat.p1), tile.colour};
    case element::bomb:
      return {static_cast<std::uint8_t>(stat.p1 <= 1 ? 11 : '0' + stat.p1), tile.colour};
    case element::star:
    case element::conveyor_clockwise:
      return {179, tile.colour};
    case element::conveyor_counter_clockwise:
      return {'\\', tile.colour};
    case element::transporter:
      return {transporter_character(stat), tile.colour};
    case element::line:
      return {line_character(board, x, y), tile.colour};
    case element::object:
      return {stat.p1, tile.colour};
    case element::spinning_gun:
      return {24, tile.colour};
    case element::pusher:
      return {pusher_character(stat), tile.colour};
    default:
      return {fixed_characters[e], tile.colour};
  }
}

}  // namespace

std::vector<Cell> draw_board(const Board& board, PlayerTile player) {
  std::vector<Cell> cells;
  cells.reserve(tile_count);
  for (int y = 1; y <= board_height; ++y)
    for (int x = 1; x <= board_width; ++x) cells.push_back(draw_tile(board, x, y));

  if (player == PlayerTile::title_screen && !board.stats.empty()) {
    const Stat& stat = board.stats.front();
    if (stat.x >= 1 && stat.x <= board_width && stat.y >= 1 && stat.y <= board_height &&
        board.tile(stat.x, stat.y).element == element::player) {
      cells[static_cast<std::size_t>((stat.y - 1) * board_width + stat.x - 1)] = {
          fixed_characters[element::monitor], monitor_colour};
    }
  }
  return cells;
}

}  // namespace world_format
