#pragma once
// `karvo show`: a world's board drawn in the terminal as the game draws it,
// exactly 80 x 25, with the game's sidebar at the right naming the world,
// its title, the board and the world's saved games.
#include <ostream>

#include "launcher/set_up_drive.h"
#include "launcher/show_options.h"

namespace launcher {

// Shows the world file that options.world names by its host path. A
// Refusal naming the file and what is wrong with it when it cannot.
void show_world_file(const ShowOptions& options, std::ostream& out);

// Shows the drive's world that options.world names as the menu lists it.
// A Refusal when the drive has no such world or it cannot be shown.
void show_drive_world(const ShowOptions& options, SetUpDrive& drive, std::ostream& out);

}  // namespace launcher
