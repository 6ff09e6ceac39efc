#pragma once
// Titles written into the titles file `desc` by a step other than the
// title dialog: a world indexed under a long host name gets that name.
#include <string>

#include "platform/file_system.h"

namespace common {

// Gives the world whose name line is `name_line` (as item_line makes it)
// the title `title`, a text of one line: every record whose name line it is
// gets the title, so that whichever record a reader takes shows it, and
// when none is, one record is appended. desc is rewritten through a
// replacement: a failure on the way leaves every title as it was.
void give_title(platform::FileSystem& fs, const std::string& name_line, const std::string& title);

}  // namespace common
