#pragma once
// The keyboard question: "? ", then one answer line read as one item.
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace common {

// Parses an answer line as one item: leading blanks and tabs dropped; a line
// beginning with a double quote gives the text up to the next quote; else
// up to the end of the line, trailing blanks removed. Nothing (a "Redo from
// start") when anything but blanks follows the item: a comma, or text after
// the closing quote.
std::optional<std::string> parse_answer(std::string_view line);

// Shows "? " at the cursor and reads one line; on a refused answer shows
// "Redo from start" on a line of its own and asks again.
std::string ask_question(platform::Console& console);

}  // namespace common
