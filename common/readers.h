#pragma once
// The item reader, the number item and the line reader of the menu
// directory's text files. Reading when
// nothing is left is run-time error 62.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace common {

// Leading blanks skipped; a quoted item runs to the next quote (quotes
// dropped, then blanks and the comma or line end behind it consumed);
// otherwise up to the first comma or line end, trailing blanks kept. A line
// end ending an item is consumed with it. NUL bytes are dropped.
std::string read_item(platform::TextInput& in);

// Whether a text written as a line reads back with read_item as that same
// single item: not when it begins with a blank or holds a comma, a double
// quote, a line end, a NUL or the end-of-file byte 26. A text that does not
// would shift every later record of a list it goes into.
bool reads_back_as_one_item(std::string_view text);

// The line that read_item reads back as `text`: the text itself when it
// reads back as one item, else the text in double quotes (for a comma or
// leading blanks); nothing when no line does (a double quote, a line end, a
// NUL or the byte 26 in it).
std::optional<std::string> item_line(std::string_view text);

// A number item: read like an item, except that a blank also ends it; its
// numeric value (0 when it does not begin with a number).
double read_number_item(platform::TextInput& in);

// Every character up to the line end (CR LF, or a lone LF), unchanged; the
// line end is consumed.
std::string read_line(platform::TextInput& in);
// The same without keeping the characters, for a reader that looks for one
// record among many.
void skip_line(platform::TextInput& in);

}  // namespace common
