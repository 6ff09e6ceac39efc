#pragma once
// The colours of the suite's screens, named by what they show.
#include "platform/screen.h"

namespace common {

// Row 1: white on blue.
inline constexpr platform::Colours title_bar_colours{15, 1};
// The text area below the title bar: black on grey. The menu's entries are
// written in it.
inline constexpr platform::Colours text_area_colours{0, 7};
// The menu's selected entry: white on blue, as the title bar.
inline constexpr platform::Colours selected_entry_colours{15, 1};
// The status lines of the programs' phases: blue on white.
inline constexpr platform::Colours status_colours{1, 15};
// Grey on black, as DOS leaves the screen: outside programs write their
// messages in it, and the programs end in it.
inline constexpr platform::Colours dos_colours{7, 0};
// The foreground of a key prompt that must stand out ("Press a key...").
inline constexpr int prompt_foreground = 15;

}  // namespace common
