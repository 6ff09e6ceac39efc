#pragma once
// `karvo show`: a world's board drawn in the terminal as the game draws it,
// under one line naming the world, its title and the board.
#include <filesystem>
#include <optional>

#include "launcher/show_options.h"

namespace launcher {

// Shows the world: a world file when options.world names one, else the
// world of that menu name on `drive` (the remembered drive, if any).
// Returns the exit status: 0 shown, 1 refused with one line on standard
// error naming the file and what is wrong with it.
int show_world(const ShowOptions& options, const std::optional<std::filesystem::path>& drive);

}  // namespace launcher
