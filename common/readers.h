#pragma once
// The item reader, the number item and the line reader of the menu
// directory's text files (BASIC's INPUT # and LINE INPUT #). Reading when
// nothing is left is run-time error 62.
#include <string>

#include "platform/files.h"

namespace common {

// Leading blanks skipped; a quoted item runs to the next quote (quotes
// dropped, then blanks and the comma or line end behind it consumed);
// otherwise up to the first comma or line end, trailing blanks kept. A line
// end ending an item is consumed with it. NUL bytes are dropped.
std::string read_item(platform::TextInput& in);

// A number item: read like an item, except that a blank also ends it; its
// numeric value (0 when it does not begin with a number).
double read_number_item(platform::TextInput& in);

// Every character up to the line end (CR LF, or a lone LF), unchanged; the
// line end is consumed.
std::string read_line(platform::TextInput& in);

}  // namespace common
