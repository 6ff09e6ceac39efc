// The one way both removal utilities stop before changing anything.
#include <string>

#include "common/error_reports.h"
#include "common/screen_colours.h"
#include "utilities/remover/removers.h"

namespace remover {

void refuse(platform::Screen& screen, std::initializer_list<std::string> lines) {
  screen.set_colors(common::dos_colours);
  for (const auto& line : lines) show(screen, line);
  show(screen, "Nothing was removed.");
  throw common::Refusal();
}

void refuse_in_one_line(platform::Screen& screen, const std::string& line) {
  screen.set_colors(common::dos_colours);
  show(screen, line);
  throw common::Refusal();
}

}  // namespace remover
