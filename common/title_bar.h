#pragma once
#include <string_view>

#include "platform/screen.h"

namespace common {

// Row 1 in 15 on 1 with the text centred (indent (80 - length) / 2, a half
// to the even neighbour); afterwards rows 2-25 are the text window, the
// cursor is at row 2, column 1, colours 0 on 7.
void show_title_bar(platform::Screen& screen, std::string_view text);

}  // namespace common
