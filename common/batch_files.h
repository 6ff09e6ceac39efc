#pragma once
// The lines of the menu directory's batch files: karvo.bat, which the setup
// program writes, and the three forms of cont.bat, which karvo.bat runs
// after the menu program has ended.
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace common {

using BatchLines = std::vector<std::string>;

// "@echo off"; "karvoexe", a blank, the byte 255 (which tells the menu
// program that it was started through the batch file) and "%1"; "cont".
BatchLines karvo_bat_lines();

// Written at start-up: it only tells the user that the menu was not exited
// properly, and stays when a run stops on an error.
BatchLines guard_cont_bat_lines();
// Written when the user quits.
BatchLines farewell_cont_bat_lines();
// Written when a world is launched: into the ZZT directory, the game, back
// into the menu directory (given without its trailing backslash) and the
// menu again, "karvo d" in debug mode.
BatchLines launch_cont_bat_lines(std::string_view zzt_directory, std::string_view menu_directory,
                                 bool debug);

// Replaces menu directory + "\" + "cont.bat" with the lines.
void write_cont_bat(platform::FileSystem& fs, std::string_view menu_directory_slash,
                    const BatchLines& lines);

}  // namespace common
