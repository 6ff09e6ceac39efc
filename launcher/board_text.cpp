/*
 * Walks a flat array of cells row by row and builds one string, tracking the colour last written
 * on each line.
 */
#include "launcher/board_text.h"

#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/terminal_colours.h"

namespace launcher {

std::string screen_text(const std::vector<world_format::Cell>& cells, int columns, bool colour) {
  std::string text;
  text.reserve(cells.size() * (colour ? 12 : 3));
  const auto width = static_cast<std::size_t>(columns);
  // `columns` must not be zero, or `start` never advances; a partial last row is dropped (200
  // cells at 80 columns give two lines).
  for (std::size_t start = 0; start + width <= cells.size(); start += width) {
    // Empty at each line's start, so the first cell writes its colour again after the reset.
    std::optional<std::uint8_t> shown;  // the colours set on this line
    for (std::size_t x = 0; x < width; ++x) {
      const world_format::Cell& cell = cells[start + x];
      if (colour && shown != cell.colour) {
        text += platform::sgr(cell.colour);
        shown = cell.colour;
      }
      const char character = static_cast<char>(cell.character);
      text += platform::cp437_to_utf8(std::string_view(&character, 1));
    }
    if (colour) text += platform::sgr_reset;
    text += '\n';
  }
  return text;
}

}  // namespace launcher
