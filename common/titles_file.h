#pragma once
// The one writer of titles into the titles file `desc`, for the title
// dialog and for a world indexed under a long host name.
#include <string>

#include "platform/file_system.h"

namespace common {

// Gives the world `name` the title `title`, a text of one line. A world
// without a title as loading resolves it gets a record of its own at the
// end; otherwise the title of the first record whose name line is the
// world's is replaced (only name lines are compared, so a title equal to a
// name is never taken for one), and when no name line is the world's
// exactly (blanks before a name, which loading skips) a record is added.
// desc is rewritten through a replacement: a failure on the way leaves
// every title as it was. False, and nothing written, for a name that no
// name line of desc reads back as (see item_line).
bool write_title(platform::FileSystem& fs, const std::string& name, const std::string& title);

}  // namespace common
