#pragma once
// The command line of `karvo show NAME|FILE [--board N] [--color[=WHEN]]`.
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// --color=WHEN, as for ls and grep.
enum class ColourChoice { automatic, always, never };

struct ShowOptions {
  std::string world;         // a menu name of the drive, or a host path of a world file
  std::optional<int> board;  // --board N
  ColourChoice colour = ColourChoice::automatic;
  bool help = false;  // --help among them
};

inline constexpr char show_usage[] =
    "Usage: karvo show NAME|FILE [--board N] [--color=auto|always|never]";

// The options that follow "show", or nothing with `error` set (a wrong
// command line: exit status 2).
std::optional<ShowOptions> parse_show_options(const std::vector<std::string>& arguments,
                                              std::string& error);

// Whether `world` names a file by its host path rather than a world of the
// drive: a menu name has no folder part and no extension, so a '/' or a '.'
// makes it a path (./TOWN for a file without an extension).
bool names_a_file(const std::string& world);

}  // namespace launcher
