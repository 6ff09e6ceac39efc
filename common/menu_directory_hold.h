#pragma once
// The start every program of the suite makes on its menu directory: it
// takes the directory's hold (platform/directory_hold.h) before it changes
// anything there, or refuses at once, and sweeps away what replacements of
// killed programs left there.
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"

namespace common {

// Holds the DOS directory `menu_directory` for the rest of the run and
// removes the new files of replacements whose makers were killed
// (platform::sweep_stale_replacements). When
// another program holds it (in another window, or a game launched from
// one is running), shows why and what to do and ends the program with the
// broken-off status, nothing changed: the shell then ends the batch job, so
// that karvo.bat does not go on with the cont.bat of the other window.
void hold_menu_directory(platform::Console& console, const platform::FileSystem& fs,
                         std::string_view menu_directory);

}  // namespace common
