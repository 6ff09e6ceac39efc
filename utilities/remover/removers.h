#pragma once
// The removal utilities: quintel takes one saved game out of the saves
// archive and the saves index, brandove one world out of the world archive
// and the world list. Both run in the menu directory (the current
// directory) and leave the file they take out there.
#include <initializer_list>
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
// A file of the member's name already here that an earlier run of the
// removal left (the member's bytes, or any file once the archive no longer
// holds the member) is taken as unpacked; any other refuses, as do a
// member name the archive holds more than once, a pattern, an archive that
// cannot be read, a member that could not be unpacked and a delete that
// left the member in the archive (then the copy unpacked here goes again,
// and the line says why the archive could not be written). With no
// archive at all there is nothing to take out.
enum class MoveOut { done, archive_missing };
MoveOut move_out_of_archive(platform::Console& console, platform::FileSystem& fs,
                            std::string_view archiver_directory, std::string_view archive_and_member);

// Ends the program before anything changes: `lines` (why, and what to do)
// and "Nothing was removed." in 7 on 0, then the program ends with exit status 1.
[[noreturn]] void refuse(platform::Screen& screen, std::initializer_list<std::string> lines);
// The same with one line that says itself that nothing was removed.
[[noreturn]] void refuse_in_one_line(platform::Screen& screen, const std::string& line);

// The start both utilities share: the screen cleared in 1 on 15, the
// "Loading..." title bar, the first three items of karvo.cfg read, then the
// utility's own title bar. While a launched world is still out (the launch
// marker is in the menu directory) it refuses at once: what the utility
// took out would be packed back, or packed without a record, by the next
// start. Returns the configuration.
common::Config start_utility(platform::Console& console, platform::FileSystem& fs,
                             std::string_view title);

// The whole of quintel and of brandove.
void remove_saved_game(platform::Console& console, platform::FileSystem& fs);
void remove_world(platform::Console& console, platform::FileSystem& fs);

// "Show": the text at the cursor as one print piece, then a line end.
using common::show;

}  // namespace remover
