// The one way both removal utilities stop before changing anything.
#include <string>

#include "common/screen_colours.h"
#include "platform/program.h"
#include "utilities/remover/removers.h"

namespace remover {

void refuse(platform::Screen& screen, std::initializer_list<std::string> lines) {
  screen.set_colors(common::dos_colours);
  for (const auto& line : lines) show(screen, line);
  show(screen, "Nothing was removed.");
  platform::exit_program(1);
}

void refuse_in_one_line(platform::Screen& screen, const std::string& line) {
  screen.set_colors(common::dos_colours);
  show(screen, line);
  platform::exit_program(1);
}

}  // namespace remover
