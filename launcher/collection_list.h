#pragma once
// `karvo list`: the worlds of a set-up drive in menu order, one a line,
// with their titles and their saved games, for reading and for grep. It
// only reads the menu directory's lists, as the menu program loads them.
#include <ostream>
#include <string>

#include "launcher/refusal.h"
#include "launcher/set_up_drive.h"

namespace launcher {

// Writes the lines to `out`; a Refusal when a list cannot be read (nothing
// is written then).
void list_collection(SetUpDrive& drive, std::ostream& out);

}  // namespace launcher
