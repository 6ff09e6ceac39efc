/*
 * Draws title bars on a bare platform::Screen and checks the text, colours, cursor and scrolling
 * window left behind. The first test tries texts of many lengths over a row already written on;
 * the second fills the text area until it scrolls and looks whether the bar stayed.
 */
#include "common/title_bar.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

namespace {

using test_support::row_text;

TEST(TitleBar, CentredOnRowOneAboveTheTextArea) {
  struct Case {
    std::string text;
    std::size_t indent;
  };
  // The indent is half of what the text leaves of 80 columns, a half going to the even neighbour:
  // 13 characters leave 67, so 33.5 becomes 34.
  const Case cases[] = {
      {"Loading...", 35},
      {"Loading master world list...", 26},
      {"Karvo savegame clearing utility", 24},  // 24.5: the half goes to 24
      {"Change title", 34},
      {"Thirteen char", 34},                     // 33.5: the half goes to 34
      {"Fifteen chars!!", 32},                   // 32.5: the half goes to 32
      {"ENTER-Play,Q-Quit,T-Change title,Numpad 8,2:Move 9,3:Page change", 8},
      {std::string(80, 'W'), 0},                 // the whole row
  };
  for (const auto& c : cases) {
    platform::Screen screen;
    screen.set_colors(1, 15);
    screen.clear_all();
    screen.write("old text on row one");
    common::show_title_bar(screen, c.text);

    // Blanks to the end of the row: the old text is gone.
    EXPECT_EQ(row_text(screen, 1), std::string(c.indent, ' ') + c.text);
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen.attribute_at(1, column), 0x1F) << c.text << " column " << column;
    }
    // Foreground 1 is the low digit; background 15 shows as 7.
    EXPECT_EQ(screen.attribute_at(2, 1), 0x71) << "row 2 keeps the colours it was cleared in";
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.attribute(), 0x70);
    EXPECT_EQ(screen.window_top(), 2);
    EXPECT_EQ(screen.window_bottom(), 25);
  }
}

TEST(TitleBar, RowOneNeverScrolls) {
  platform::Screen screen;
  common::show_title_bar(screen, "Loading...");
  for (int i = 0; i < 40; ++i) {
    screen.write("line " + std::to_string(i));
    screen.new_line();
  }
  EXPECT_EQ(row_text(screen, 1), std::string(35, ' ') + "Loading...");
  EXPECT_EQ(row_text(screen, 24).substr(0, 7), "line 39");
}

}  // namespace
