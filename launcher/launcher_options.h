#pragma once
// The karvo command line: `karvo [--shell] [DRIVE]`, `--help`, `--version`,
// and the subcommand `karvo show ...`.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/show_options.h"

namespace launcher {

enum class Action { menu, shell, help, version, show };

struct LauncherOptions {
  Action action = Action::menu;
  std::optional<std::filesystem::path> drive;  // the folder named on the command line
  ShowOptions show;                            // for Action::show
};

// The options, or the message for a wrong command line (exit status 2).
struct ParsedOptions {
  std::optional<LauncherOptions> options;
  std::string error;
};
ParsedOptions parse_options(const std::vector<std::string>& arguments);

// What `karvo --help` prints.
std::string usage_text();

}  // namespace launcher
