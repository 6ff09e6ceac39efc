#pragma once
// Stored expected screens: a screen as 25 lines of text (UTF-8) and 25
// lines of attributes (two hexadecimal digits a cell, as the screen log
// writes them), kept in tests/screens/NAME.screen and compared line by line.
// A test holds what it shows against a picture checked once by eye, never
// against the code that drew it. With KARVO_UPDATE_SCREENS=1 the files are
// written from what the test saw instead (then look at the difference).
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

struct ScreenPicture {
  std::vector<std::string> text;
  std::vector<std::string> attributes;
};

// The picture of a logged snapshot.
ScreenPicture picture_of(const ScreenSnapshot& snapshot);

// Adds a test failure for each line that differs from the stored screen `name`.
void expect_stored_screen(const std::string& name, const ScreenPicture& seen);

}  // namespace test_support
