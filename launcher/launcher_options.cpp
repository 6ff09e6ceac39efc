/*
 * Turns the words after the program name into either a filled-in LauncherOptions or one message
 * for the player. A first word found in the command table sends the rest to parse_subcommand;
 * otherwise parse_options walks the words itself, gathering flags and at most one drive folder,
 * and settles the action after the last word. The same table serves to turn away a command word
 * that comes too late and to suggest the nearest command for a mistyped one. Mistakes come back in
 * ParsedOptions::error with no options set, rather than as exceptions.
 */
#include "launcher/launcher_options.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/shown_name.h"

namespace launcher {

// The table is built at the first call and lives until the program ends, so pointers to its rows
// and views of its words stay valid. A new command needs a row here and its own line in
// usage_text, which is written out by hand.
const std::vector<Subcommand>& subcommands() {
  static const std::vector<Subcommand> table = {
      {"add", Action::add, "FILE...", 1, std::numeric_limits<std::size_t>::max()},
      {"list", Action::list, "", 0, 0},
      // Takes options of its own: parse_show_options reads the rest.
      {"show", Action::show, "NAME|FILE [--board N] [--color=auto|always|never]", 1, 1},
  };
  return table;
}

namespace {

// The match is exact, including case; the result points into the shared table, or is null when no
// row has the word.
const Subcommand* subcommand_named(std::string_view word) {
  for (const Subcommand& command : subcommands()) {
    if (command.name == word) return &command;
  }
  return nullptr;
}

// A command word and its operands, taken as they are (a file may be
// called "-x.zzt").
ParsedOptions parse_subcommand(const Subcommand& command, const std::vector<std::string>& operands) {
  // This returns before the count checks below, so the fewest and most of show's row are not
  // applied here: its operands go to parse_show_options whole, options included.
  if (command.action == Action::show) {
    LauncherOptions options;
    std::string error;
    auto show = parse_show_options(operands, error);
    if (!show) return {std::nullopt, error};
    // Help asked for among show's own options becomes the general help action.
    options.action = show->help ? Action::help : Action::show;
    options.show = *show;
    return {options, ""};
  }
  // Gives "karvo add FILE..." for add, and "karvo list" without a trailing space for list, whose
  // operands are empty.
  const std::string usage = "karvo " + std::string(command.name) +
                            (command.operands.empty() ? "" : " " + std::string(command.operands));
  if (operands.size() < command.fewest) return {std::nullopt, "missing " + std::string(command.operands) + ": " + usage};
  // More operands than `most` means at least one, so front() has something to return. `karvo list
  // x` has 1 against 0 and gives "karvo list takes nothing more (x given)".
  if (operands.size() > command.most)
    return {std::nullopt, command.most == 0 ? usage + " takes nothing more (" + operands.front() + " given)"
                                            : "too many operands for " + usage};
  for (const std::string& operand : operands) {
    // One empty name, as from `karvo add a.zzt ""`, refuses the whole command, so the good names
    // before it are not handed on either.
    if (operand.empty()) return {std::nullopt, "an empty name for " + usage};
  }
  LauncherOptions options;
  options.action = command.action;
  options.operands = operands;
  return {options, ""};
}

// How far apart two words are: the fewest letters put in, left out,
// changed or swapped with the next to make one the other.
std::size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; the extra row
  // and column stand for the empty beginning.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three ways to reach this cell: leave out a letter of a, put in one of b, or change one
      // into the other, which costs nothing when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped count as one step instead of two. For "lsit" and "list", at i = 3
      // and j = 3 the pairs "si" and "is" cross, so the cell becomes d[1][1] + 1 = 1, and the
      // final "t" leaves it at 1. The tests on i and j keep the indexes from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The usage lines of usage_text, without the rest.
std::string usage_lines() {
  const std::string usage = usage_text();
  // Cuts at the first empty line and keeps the line end before it. usage_text must therefore keep
  // an empty line right after its usage lines: without one, npos + 1 wraps to 0 and nothing is
  // returned.
  return usage.substr(0, usage.find("\n\n") + 1);
}

// A word where a drive folder may stand that names none: not a folder
// there, nor written as a path. It is taken for a mistyped command rather
// than a new drive to make (karvo ./NAME makes one).
bool is_unknown_command(const std::string& word) {
  std::error_code ec;
  // With `ec` given, a folder that cannot be looked at counts as not there instead of throwing. A
  // bare word is looked up in the current directory.
  return word.find('/') == std::string::npos && !std::filesystem::is_directory(word, ec);
}

// "no command lsit (did you mean list?)" and the usage lines.
std::string unknown_command_message(const std::string& word) {
  std::string nearest;
  std::size_t best = 3;  // farther than two letters is no typo of a command
  for (const Subcommand& command : subcommands()) {
    const std::size_t apart = distance(word, command.name);
    // Strictly nearer, so of two commands equally far the earlier row of the table is suggested.
    if (apart < best) {
      best = apart;
      nearest = std::string(command.name);
    }
  }
  return "no command " + word + (nearest.empty() ? "" : " (did you mean " + nearest + "?)") + "\n" + usage_lines();
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  if (!arguments.empty()) {
    // Only the very first word can be a command; after an option, as in `karvo --shell list`, the
    // loop below refuses it.
    if (const Subcommand* command = subcommand_named(arguments.front()))
      return parse_subcommand(*command, {arguments.begin() + 1, arguments.end()});
  }
  LauncherOptions options;
  bool shell = false, help = false, version = false, only_drives = false, drive_after_dashes = false;
  for (const std::string& argument : arguments) {
    // A lone "-" is too short to be an option and is taken as a drive folder, as is every word
    // after "--".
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
        // Returns at once, so a wrong option is reported even when --help is given too.
        return {std::nullopt, "unknown option " + platform::shown_host_name(argument)};
      }
      continue;
    }
    if (options.drive) return {std::nullopt, "one drive folder at most (" + platform::shown_host_name(*options.drive) + " and " +
                                               platform::shown_host_name(argument) + " given)"};
    if (argument.empty()) return {std::nullopt, "the drive folder is an empty name"};
    // After "--" the word is plainly a folder, so `karvo -- list` gets past this check.
    if (!only_drives && subcommand_named(argument))
      return {std::nullopt, argument + " is a command and comes first (karvo " + argument +
                                " ...); a drive folder of that name is ./" + argument};
    options.drive = argument;
    // Kept apart from only_drives, which may still turn true later: in `karvo NAME --` the folder
    // came before the dashes and must still pass the check for a mistyped command.
    drive_after_dashes = only_drives;
  }
  // Waits until all words are read, so that --help or --version anywhere wins: `karvo lsit --help`
  // shows the help instead of complaining about "lsit".
  if (options.drive && !drive_after_dashes && !help && !version && is_unknown_command(options.drive->string()))
    return {std::nullopt, unknown_command_message(options.drive->string())};
  // When several are given, help goes before version and version before shell; with none of them
  // the action stays at its default, the menu.
  if (help) {
    options.action = Action::help;
  } else if (version) {
    options.action = Action::version;
  } else if (shell) {
    options.action = Action::shell;
  }
  return {options, ""};
}

// The part up to the first empty line is also printed after an unknown command, by way of
// usage_lines.
std::string usage_text() {
  return R"(Usage: karvo [DRIVE]
       karvo --shell [DRIVE]
       karvo add FILE...
       karvo list
       karvo show NAME|FILE [--board N] [--color=auto|always|never]
       karvo --help | --version

Starts Karvo, the menu for the game ZZT, on DRIVE: the folder that is your
C: drive, typically the folder you mount as C: in dosbox.

The first time for a drive, karvo lays Karvo onto it, keeping every file
already there (a real ZZT.EXE, your worlds, an earlier Karvo), offers the
setup program's usual four answers (C:\KARVO, C:\ZZT, C:\PKWARE and C:\DOS)
or lets you answer its questions yourself, and remembers the drive. Later,
karvo alone starts the menu on the remembered drive. With no drive named
and none remembered, karvo offers the folder that your dosbox configuration
mounts as C:.

In the menu, V shows the highlighted world's title screen (any key returns)
and / finds a world by a word of its name or title as you type (ENTER keeps
the highlight there, Escape puts it back, / then ENTER finds the next one).

Commands, on the remembered drive:
  add FILE...  copy worlds (.ZZT), saved games (.SAV) and the worlds and
               saved games in ZIP files (.ZIP) into the drive's ZZT folder,
               never over a file there: a name already taken gets a free
               one. The next start of the menu finds them.
  list         show the worlds in menu order, one a line: number, name,
               title, and the saved games (name and id).

karvo show draws a world's title screen in the terminal as the game draws
it, 80 x 25, with the game's sidebar naming it, its title, the board and
its saved games: NAME is a
world of the remembered drive as the menu lists it, or its title or long
file name (in any case; a name not found gets the nearest ones), FILE a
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
