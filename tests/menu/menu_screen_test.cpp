// The menu page: layout of the rows, the titles loaded from desc, paging by
// 23 and the highlight, checked on the logged screens of real runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/menu/menu_fixture.h"

namespace {

using menu_test::MenuDrive;
using menu_test::menu_row;
using menu_test::padded;
using menu_test::row_attributes;
using menu_test::row_text;

using menu_test::help_line;

std::string repeated(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

struct PagingCase {
  const char* name;
  int worlds;
  std::string keys;  // pressed before Q
  int first_shown;   // world number on row 2
  int shown;         // entries on the page
  int highlighted;   // screen row of the highlight
};

// Shown as its name (a test's name and description stay the same from build to build).
void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.name; }

class MenuPaging : public testing::TestWithParam<PagingCase> {};

TEST_P(MenuPaging, ShowsThePageAndHighlightsTheSelectedRow) {
  const PagingCase& c = GetParam();
  MenuDrive drive;
  drive.write_numbered_worlds(c.worlds);
  const auto run = drive.run(c.keys + "q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto& screen = run.before_last_key();

  EXPECT_EQ(screen.page, 0);
  EXPECT_EQ(row_text(screen, 1), help_line);
  EXPECT_EQ(row_attributes(screen, 1), menu_test::uniform_row("1F"));
  for (int k = 1; k <= 23; ++k) {
    const int number = c.first_shown + k - 1;
    const std::string expected =
        k <= c.shown ? menu_row("W" + std::to_string(number), "", number) : padded("");
    EXPECT_EQ(row_text(screen, k + 1), expected) << "row " << k + 1;
  }
  EXPECT_EQ(row_text(screen, 25), padded(""));
  EXPECT_EQ(menu_test::highlighted_rows(screen), std::vector<int>{c.highlighted});
  for (int row = 2; row <= 25; ++row) {
    if (row == c.highlighted) continue;
    EXPECT_EQ(row_attributes(screen, row), menu_test::uniform_row("70")) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuPaging,
    testing::Values(
        // One world: moving and paging are all refused.
        PagingCase{"OneWorldRefusesEveryMove", 1, "2893", 1, 1, 2},
        // A full single page: "3" is refused, "2" on row 23 is refused.
        PagingCase{"FullPageRefusesPageDown", 23, "3", 1, 23, 2},
        PagingCase{"FullPageRefusesDownOnTheLastRow", 23, repeated("2", 23), 1, 23, 24},
        PagingCase{"FullPageMovesUpFromTheLastRow", 23, repeated("2", 22) + "8", 1, 23, 23},
        // 24 worlds: page 2 holds world 24 alone and the row drops to 1.
        PagingCase{"TwentyFourWorldsSecondPageHoldsOne", 24, "22223", 24, 1, 2},
        // ... "9" returns to page 1 with row 1 selected.
        PagingCase{"TwentyFourWorldsBackToPageOne", 24, "222239", 1, 23, 2},
        // ... "3" on the last page and "2" past its last entry are refused.
        PagingCase{"LastPageRefusesPageDownAndDownPastItsEnd", 24, "3322", 24, 1, 2},
        // 46 worlds: page 2 is full and is the last page.
        PagingCase{"FortySixWorldsSecondPageIsFull", 46, "3", 24, 23, 2},
        PagingCase{"FortySixWorldsLastRowOfTheLastPage", 46, "33" + repeated("2", 23), 24, 23, 24},
        // 30 worlds: row 23 on page 1 becomes row 7, the last of page 2.
        PagingCase{"RowDropsToTheLastOfTheLastPage", 30, repeated("2", 22) + "3", 24, 7, 8},
        // "9" and "8" on page 1, row 1 are refused.
        PagingCase{"PageUpAndUpOnTheFirstRowRefused", 46, "98", 1, 23, 2},
        // Keys outside the key set: letters, "0", Left, Right, Home, F1.
        PagingCase{"KeysOutsideTheKeySet", 24, "x0 \x1b[C\x1b[D\x1b[1~\x1bOP", 1, 23, 2},
        // Down, Up, PgDn and PgUp (the keypad with NumLock off) act as 2, 8, 3, 9.
        PagingCase{"DownDownUpArrows", 24, "\x1b[B\x1b[B\x1b[A", 1, 23, 3},
        PagingCase{"ApplicationModeDownAndPageDown", 24, "\x1bOB\x1b[6~", 24, 1, 2},
        PagingCase{"PageDownPageUpDown", 24, "\x1b[6~\x1b[5~\x1b[B", 1, 23, 3},
        // More than 1000 worlds: the table grows; page 44 holds 990 to 1001.
        PagingCase{"MoreThanAThousandWorlds", 1001, repeated("3", 43) + "2", 990, 12, 3},
        // The numeric keypad in application mode moves like the digits.
        PagingCase{"KeypadInApplicationMode", 24, "\x1bOr\x1bOr\x1bOx", 1, 23, 3}),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

TEST(MenuPage, ShowsNamesTitlesAndNumbersAsLoaded) {
  MenuDrive drive;
  // An empty last line is one more world, with an empty name; TOWN stands
  // twice; a name longer than 19 characters.
  drive.write("WORLDS",
              "WELCOME\r\nTOWN\r\nCAVES\r\nTOWN\r\nwelcome\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n\r\n");
  drive.write("DESC",
              // A title with commas, quotes and leading blanks stays whole.
              "WELCOME\r\n  Hello, \"world\",  \r\n"
              // A name line with leading blanks still names TOWN.
              "   TOWN\r\nFirst town title\r\n"
              // A record naming no world is ignored.
              "GONE\r\nRemoved world\r\n"
              // The last record of a name wins, and for both of its rows.
              "TOWN\r\nLast town title\r\n"
              // A title longer than 50 characters is cut at column 69.
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n"
              "123456789012345678901234567890123456789012345678901234567890\r\n");
  const auto run = drive.run("q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto& screen = run.before_last_key();

  const std::vector<std::string> expected = {
      menu_row("WELCOME", "  Hello, \"world\",  ", 1),
      menu_row("TOWN", "Last town title", 2),
      menu_row("CAVES", "", 3),  // no title: nothing between name and number
      menu_row("TOWN", "Last town title", 4),
      menu_row("welcome", "", 5),  // names are matched with their case
      menu_row("ABCDEFGHIJKLMNOPQRS", "12345678901234567890123456789012345678901234567890", 6),
      menu_row("", "", 7),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(row_text(screen, static_cast<int>(i) + 2), expected[i]);
  }
  EXPECT_EQ(row_text(screen, 9), padded(""));
}

TEST(MenuPage, ByteTwentySixEndsTheWorldList) {
  MenuDrive drive;
  drive.write("WORLDS", "WELCOME\r\nTOWN\r\n\x1a" "CAVES\r\n");
  const auto run = drive.run("q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto& screen = run.before_last_key();
  EXPECT_EQ(row_text(screen, 2), menu_row("WELCOME", "Welcome to Karvo", 1));
  EXPECT_EQ(row_text(screen, 3), menu_row("TOWN", "", 2));
  EXPECT_EQ(row_text(screen, 4), padded(""));
}

}  // namespace
