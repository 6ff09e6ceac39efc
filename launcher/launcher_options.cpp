#include "launcher/launcher_options.h"

namespace launcher {

namespace {

// A subcommand takes the rest of the command line.
ParsedOptions parse_subcommand(const std::string& name, const std::vector<std::string>& rest) {
  LauncherOptions options;
  std::string error;
  if (name == "show") {
    auto show = parse_show_options(rest, error);
    if (!show) return {std::nullopt, error};
    options.action = show->help ? Action::help : Action::show;
    options.show = *show;
  }
  return {options, ""};
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && arguments.front() == "show")
    return parse_subcommand(arguments.front(), {arguments.begin() + 1, arguments.end()});
  LauncherOptions options;
  bool shell = false, help = false, version = false, only_drives = false;
  for (const std::string& argument : arguments) {
    if (!only_drives && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        only_drives = true;
      } else if (argument == "--shell") {
        shell = true;
      } else if (argument == "--help" || argument == "-h") {
        help = true;
      } else if (argument == "--version") {
        version = true;
      } else {
        return {std::nullopt, "unknown option " + argument};
      }
      continue;
    }
    if (options.drive) return {std::nullopt, "one drive folder at most (" + options.drive->string() + " and " + argument + " given)"};
    if (argument.empty()) return {std::nullopt, "the drive folder is an empty name"};
    options.drive = argument;
  }
  if (help) {
    options.action = Action::help;
  } else if (version) {
    options.action = Action::version;
  } else if (shell) {
    options.action = Action::shell;
  }
  return {options, ""};
}

std::string usage_text() {
  return R"(Usage: karvo [DRIVE]
       karvo --shell [DRIVE]
       karvo show NAME|FILE [--board N] [--color=auto|always|never]
       karvo --help | --version

Starts Karvo, the menu for the game ZZT, on DRIVE: the folder that is your
C: drive, typically the folder you mount as C: in dosbox.

The first time for a drive, karvo lays Karvo onto it, keeping every file
already there (a real ZZT.EXE, your worlds, an earlier Karvo), runs the
setup program, whose four questions you answer (usually C:\KARVO, C:\ZZT,
C:\PKWARE and C:\DOS), and remembers the drive. Later, karvo alone starts
the menu on the remembered drive. With no drive named and none remembered,
karvo offers the folder that your dosbox configuration mounts as C:.

Worlds (.ZZT) and saved games (.SAV) copied into the drive's ZZT folder are
found at the next start of the menu.

karvo show draws a world's title screen in the terminal as the game draws
it, under a line with its name, its title and the board's name: NAME is a
world of the remembered drive as the menu lists it (in any case), FILE a
.ZZT or .SAV file anywhere (a path with a '/' or a '.'); a saved game is
shown at the board where the player stands. Nothing is changed or unpacked.

Options:
  --shell    open the DOS prompt in the drive's KARVO directory, where
             QUINTEL, BRANDOVE, TORMELD and KARVO run as on DOS
  --help     show this text
  --version  show the version

Options of karvo show:
  --board N  board N instead (0 is the title screen), the player drawn
  --color[=WHEN]
             colours always, never, or auto (the default: when the output
             is a terminal and NO_COLOR is not set)

The remembered drive is kept in $XDG_CONFIG_HOME/karvo/config
(~/.config/karvo/config). See also karvo(1).
)";
}

}  // namespace launcher
