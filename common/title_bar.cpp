/*
 * Paints the title row, then leaves window, cursor and colours ready for the text area below it.
 */
#include "common/title_bar.h"

#include <string>

#include "common/number_forms.h"
#include "common/screen_colours.h"

namespace common {

void show_title_bar(platform::Screen& screen, std::string_view text) {
  screen.set_window(1, 5);
  // 77 characters give 1.5, rounded to 2; 75 give 2.5, also 2.
  long indent = round_half_even((80.0 - static_cast<double>(text.size())) / 2.0);
  if (indent < 0) indent = 0;  // a text of more than 80 characters starts at column 1
  screen.set_colors(title_bar_colours);
  screen.locate(1, 1);
  // Colours the full row before the text goes over it.
  screen.write(std::string(80, ' '));
  screen.locate(1, 1);
  screen.write(std::string(static_cast<std::size_t>(indent), ' '));
  screen.write(text);
  screen.new_line();
  screen.locate(2, 1);
  screen.set_colors(text_area_colours);
  screen.set_window(2, 25);
}

}  // namespace common
