#pragma once
// A row of a screen as text, for the checks of every test that looks at
// one: of the screen model in the test's own process, or of a snapshot
// that a program logged.
#include <string>

#include "platform/screen.h"
#include "tests/support/test_support.h"

namespace test_support {

// The CP437 bytes of a row of `screen` (1-based), without trailing blanks.
std::string row_text(const platform::Screen& screen, int row);
// A row (1-based) of a logged snapshot, as logged: 80 characters in UTF-8.
std::string row_text(const ScreenSnapshot& screen, int row);

}  // namespace test_support
