#pragma once
// The screen log of headless runs (KARVO_SCREEN_LOG): snapshots of the
// screen, one after the other, that tests and scripts read.
#include <string>

#include "platform/screen.h"

namespace platform {

// One KARVO_SCREEN_LOG entry for the shown page: the header line with page
// and cursor, 25 text lines, "--- attributes" and 25 lines of hex digits.
std::string screen_log_entry(const Screen& screen);
// Appends screen_log_entry(screen) to the log `file`. A log that cannot be
// written is reported on standard error, once per program.
void append_screen_log(const std::string& file, const Screen& screen);

}  // namespace platform
