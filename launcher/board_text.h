#pragma once
// Drawn cells as terminal text: rows of cells, each row a line.
#include <string>
#include <vector>

#include "zzt/board_drawing.h"

namespace launcher {

// Each cell's code page 437 character as UTF-8, `columns` cells a line;
// with `colour`, its colours as SGR codes, written where they change, and
// every line ending in the terminal's own colours so that nothing bleeds
// past the picture.
std::string screen_text(const std::vector<world_format::Cell>& cells, int columns, bool colour);

}  // namespace launcher
