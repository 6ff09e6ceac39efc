#pragma once
// A drawn board as terminal text: 25 lines of 60 cells.
#include <string>
#include <vector>

#include "zzt/board_drawing.h"

namespace launcher {

// Each cell's code page 437 character as UTF-8; with `colour`, its colours
// as SGR codes, written where they change, and every line ending in the
// terminal's own colours so that nothing bleeds past the board.
std::string board_text(const std::vector<world_format::Cell>& cells, bool colour);

}  // namespace launcher
