/*
 * Prints a text and ends its line in one call.
 */
#include "common/show.h"

namespace common {

void show(platform::Screen& screen, std::string_view text) {
  screen.print_piece(text);
  screen.new_line();
}

}  // namespace common
