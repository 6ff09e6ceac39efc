#pragma once
// The start every program of the suite makes on its menu directory: it
// takes the directory's hold (platform/directory_hold.h) before it changes
// anything there, or refuses at once, and sweeps away what replacements of
// killed programs left there.
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/file_system.h"

namespace common {

// What a program says when it cannot hold its menu directory: the two
// lines of a drive in use, or the one line of a lock file that is not the
// drive's own. Nothing for a hold taken.
std::vector<std::string> hold_refusal_lines(const platform::DirectoryHold& hold);

// Holds the DOS directory `menu_directory` for the rest of the run and
// removes the new files of replacements whose makers were killed
// (platform::sweep_stale_replacements). When
// another program holds it (in another window, or a game launched from
// one is running), or its lock file is not the drive's own, shows why and
// what to do and ends the program with the broken-off status, nothing
// changed: the shell then ends the batch job, so that karvo.bat does not go
// on with the cont.bat of the other window.
void hold_menu_directory(platform::Console& console, const platform::FileSystem& fs,
                         std::string_view menu_directory);

}  // namespace common
