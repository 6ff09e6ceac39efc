#pragma once
// The karvo command line: `karvo [--shell] [DRIVE]`, a command as the first
// word (`karvo add FILE...`, `karvo list`, `karvo show ...`), `--help`,
// `--version`.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/show_options.h"

namespace launcher {

enum class Action { menu, shell, help, version, add, list, show };

struct LauncherOptions {
  Action action = Action::menu;
  std::optional<std::filesystem::path> drive;  // the folder named on the command line
  std::vector<std::string> operands;           // what a command works on (the files of add)
  ShowOptions show;                            // for Action::show
};

// The commands karvo takes as its first word, one row each: the word, what
// it does, its operands as the usage shows them, and how many it takes.
struct Subcommand {
  std::string_view name;
  Action action;
  std::string_view operands;  // "FILE..." or empty
  std::size_t fewest;
  std::size_t most;
};
const std::vector<Subcommand>& subcommands();

// The options, or the message for a wrong command line (exit status 2).
struct ParsedOptions {
  std::optional<LauncherOptions> options;
  std::string error;
};
ParsedOptions parse_options(const std::vector<std::string>& arguments);

// What `karvo --help` prints.
std::string usage_text();

}  // namespace launcher
