#pragma once
// "Show": one text at the cursor, then a line end: the way every program of
// the suite writes a line of its own.
#include <string_view>

#include "platform/screen.h"

namespace common {

// The text at the cursor as one print piece, then a line end.
void show(platform::Screen& screen, std::string_view text);

}  // namespace common
