#pragma once
// tormeld: writes a typed world name into the header of one saved-game file.
#include "platform/console.h"
#include "platform/file_system.h"

namespace fixer {

// Asks for the file's path and the world name and writes the name into the
// file's world name field. Returns false, with the file untouched, when the
// name does not fit the field (over 20 characters); run-time errors (a
// missing file) go to the caller's fatal error report.
bool fix_saved_game(platform::Console& console, platform::FileSystem& fs);

}  // namespace fixer
