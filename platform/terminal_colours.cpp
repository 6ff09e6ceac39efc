#include "platform/terminal_colours.h"

namespace platform {

namespace {

// PC colour numbers in ANSI order: the PC has blue where ANSI has red.
constexpr int sgr_colour_of_pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string sgr(std::uint8_t attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  std::string s = "\x1b[0;";
  if (attribute & 0x80) s += "5;";
  s += std::to_string(foreground < 8 ? 30 + sgr_colour_of_pc_colour[foreground]
                                     : 90 + sgr_colour_of_pc_colour[foreground - 8]);
  s += ';';
  s += std::to_string(40 + sgr_colour_of_pc_colour[background]);
  s += 'm';
  return s;
}

}  // namespace platform
