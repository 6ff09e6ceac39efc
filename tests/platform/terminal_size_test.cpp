/*
 * Checks how text is broken to a width and how a window that is too small is refused. The refusal
 * is compared word for word at 80x24, then its lines are measured at widths 40 and 20.
 */
#include "platform/terminal_size.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalSize, TextBreaksBetweenWords) {
  struct Case {
    const char* text;
    int width;
    const char* wrapped;
  };
  const Case cases[] = {
      {"one two three", 80, "one two three\r\n"},
      {"one two three", 7, "one two\r\nthree\r\n"},  // a line exactly full
      {"one two three", 6, "one\r\ntwo\r\nthree\r\n"},
      {"  blanks   between  ", 20, "blanks between\r\n"},
      {"a longerthanaline b", 5, "a\r\nlonge\r\nrthan\r\naline\r\nb\r\n"},  // no blank to break at
      {"", 10, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::wrap_words(c.text, c.width), c.wrapped) << c.text;
}

TEST(TerminalSize, TheRefusalNamesTheSizeAndFitsTheWindow) {
  const std::string message = platform::too_small_message({80, 24});
  EXPECT_EQ(message,
            "Karvo needs a terminal window of at least 80x25 characters; this one is 80x24.\r\n"
            "Enlarge the window and start Karvo again.\r\n");
  for (const int width : {40, 20}) {
    const std::string narrow = platform::too_small_message({width, 30});
    std::size_t start = 0;
    // Measures the bytes before each CR LF; end + 2 steps over the pair. Text after the last CR LF
    // would go unmeasured.
    for (std::size_t end; (end = narrow.find("\r\n", start)) != std::string::npos; start = end + 2) {
      EXPECT_LE(static_cast<int>(end - start), width) << narrow;
    }
  }
  EXPECT_TRUE((platform::TerminalSize{80, 25}.fits_the_screen()));
  // 80x25 is the smallest size that fits: one row or one column fewer is refused, and 50 rows do
  // not make up for 79 columns.
  EXPECT_FALSE((platform::TerminalSize{80, 24}.fits_the_screen()));
  EXPECT_FALSE((platform::TerminalSize{79, 50}.fits_the_screen()));
}

}  // namespace
