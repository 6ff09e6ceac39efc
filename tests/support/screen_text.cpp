/*
 * Gives one row of a live screen or a logged snapshot as text, counting rows from 1; trailing
 * spaces are cut here for the live screen only.
 */
#include "tests/support/screen_text.h"

namespace test_support {

std::string row_text(const platform::Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= platform::Screen::columns; ++column) {
    text += static_cast<char>(screen.character_at(row, column));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string row_text(const ScreenSnapshot& screen, int row) { return screen.text.at(static_cast<std::size_t>(row - 1)); }

}  // namespace test_support
