#pragma once
// The removal utilities: quintel takes one saved game out of the saves
// archive and the saves index, brandove one world out of the world archive
// and the world list. Both run in the menu directory (the current
// directory) and leave the file they take out there.
#include <string>
#include <string_view>

#include "common/config.h"
#include "common/show.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace remover {

// Unpacks one member of an archive into the current directory and deletes
// it from the archive. `archive_and_member` is the archive name, a blank
// and the member ("saves SG0012.sav"). Shows the unpack line, then "Press a
// key..." and waits for a key; leaves the colours 1 on 15.
void move_out_of_archive(platform::Console& console, platform::FileSystem& fs,
                         std::string_view archiver_directory,
                         std::string_view archive_and_member);

// The start both utilities share: the screen cleared in 1 on 15, the
// "Loading..." title bar, the first three items of karvo.cfg read, then the
// utility's own title bar. Returns the configuration.
common::Config start_utility(platform::Console& console, platform::FileSystem& fs,
                             std::string_view title);

// The whole of quintel and of brandove.
void remove_saved_game(platform::Console& console, platform::FileSystem& fs);
void remove_world(platform::Console& console, platform::FileSystem& fs);

// "Show": the text at the cursor as one print piece, then a line end.
using common::show;

}  // namespace remover
