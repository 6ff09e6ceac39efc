#pragma once
// A board as the game draws it on the screen's left 60 columns: each tile
// one character cell, its code page 437 character and colour chosen by the
// element's drawing rule. A still picture: animated elements as at the
// first tick, a dark board lit.
#include <cstdint>
#include <vector>

#include "zzt/world_format.h"

namespace world_format {

// One character cell: a code page 437 byte and a PC colour byte (low nibble
// foreground, bits 4-6 background, bit 7 blink).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t colour = 0x0F;
  bool operator==(const Cell&) const = default;
};

// Whether the player's tile (stat 0's) shows: the title screen has no
// player, and draws its tile as a monitor, a blank in grey on black (0x07).
enum class PlayerTile { drawn, title_screen };

// The 1500 cells, row by row from the top left, as board.tiles.
std::vector<Cell> draw_board(const Board& board, PlayerTile player);

}  // namespace world_format
