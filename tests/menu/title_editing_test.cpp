// The change-title dialog: what it shows on the second page, the bytes it
// leaves in desc (an appended record, or the file rewritten with one title
// replaced), and the one menu row it repaints.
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

// The first logged screen of the dialog page.
const test_support::ScreenSnapshot* first_dialog_screen(const menu_test::MenuRun& run) {
  for (const auto& screen : run.screens) {
    if (screen.page == 1) return &screen;
  }
  return nullptr;
}

std::vector<std::string> file_names(const MenuDrive& drive) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : drive.menu_files()) names.push_back(name);
  return names;
}

TEST(TitleEditing, FirstTitleIsAppendedAndAChangeRewritesItInPlace) {
  MenuDrive drive;
  drive.write("WORLDS", "WELCOME\r\nTOWN\r\n");
  const std::string title = "  Town, the \"big\" one";

  // First title of TOWN; an empty line only repeats the prompt.
  auto run = drive.run("2t\r" + title + "\rq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto* dialog = first_dialog_screen(run);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(row_text(*dialog, 1), padded(std::string(34, ' ') + "Change title"));
  EXPECT_EQ(row_attributes(*dialog, 1), menu_test::uniform_row("1F"));
  EXPECT_EQ(row_text(*dialog, 2), padded("ID number: 2 "));
  EXPECT_EQ(row_text(*dialog, 3), padded("TOWN"));
  EXPECT_EQ(row_text(*dialog, 4), padded("No current title."));
  EXPECT_EQ(row_text(*dialog, 5), padded("Enter new title:"));
  EXPECT_EQ(dialog->cursor_row, 5);
  EXPECT_EQ(dialog->cursor_column, 17);
  const auto& in_dialog = run.screens[run.screens.size() - 3];  // before the last title key
  EXPECT_EQ(in_dialog.page, 1);
  EXPECT_EQ(row_text(in_dialog, 5), padded("Enter new title:"));
  EXPECT_EQ(row_text(in_dialog, 6).substr(0, 16), "Enter new title:");

  const auto& menu = run.before_last_key();
  EXPECT_EQ(menu.page, 0);
  EXPECT_EQ(row_text(menu, 1), help_line);
  EXPECT_EQ(row_text(menu, 2), menu_row("WELCOME", "Welcome to Karvo", 1));
  EXPECT_EQ(row_text(menu, 3), menu_row("TOWN", title, 2));
  EXPECT_EQ(menu_test::highlighted_rows(menu), std::vector<int>{3});
  EXPECT_EQ(drive.read("DESC"), "WELCOME\r\nWelcome to Karvo\r\nTOWN\r\n" + title + "\r\n");

  // The next start reads the title back whole; changing it rewrites desc.
  const auto files_before = file_names(drive);
  run = drive.run("2tRenamed\rq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(row_text(run.screens.at(0), 3), menu_row("TOWN", title, 2));
  dialog = first_dialog_screen(run);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(row_text(*dialog, 4), padded("Current title:" + title));
  EXPECT_EQ(row_text(run.before_last_key(), 3), menu_row("TOWN", "Renamed", 2));
  EXPECT_EQ(drive.read("DESC"), "WELCOME\r\nWelcome to Karvo\r\nTOWN\r\nRenamed\r\n");
  EXPECT_EQ(file_names(drive), files_before);  // no work file left beside desc
}

// Escape leaves the dialog with the title as it was, a first title or a
// change, whatever was typed; desc is not touched.
TEST(TitleEditing, EscapeLeavesTheTitleUnchanged) {
  for (const std::string desc : {"WELCOME\r\nWelcome to Karvo\r\n", "TOWN\r\nOld\r\n"}) {
    SCOPED_TRACE(desc);
    MenuDrive drive;
    drive.write("WORLDS", "WELCOME\r\nTOWN\r\n");
    drive.write("DESC", desc);
    // An empty line first: it asks again, and Escape then leaves.
    auto run = drive.run("2t\rHalf typed\x1bq");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
    const auto& menu = run.before_last_key();
    EXPECT_EQ(menu.page, 0);
    EXPECT_EQ(row_text(menu, 1), help_line);
    EXPECT_EQ(row_text(menu, 3), menu_row("TOWN", desc.starts_with("TOWN") ? "Old" : "", 2));
    EXPECT_EQ(menu_test::highlighted_rows(menu), std::vector<int>{3});
    EXPECT_EQ(drive.read("DESC"), desc);
  }
}

struct RewriteCase {
  const char* name;
  std::string desc_before;
  std::string keys;  // from the menu, before Q
  std::string shown_title;  // on TOWN's row afterwards
  std::string desc_after;
};

// Shown as its name (a test's name and description stay the same from build to build).
void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

class TitleRewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(TitleRewrite, ReplacesTheTitleOfTheFirstRecordOfTheWorld) {
  const RewriteCase& c = GetParam();
  MenuDrive drive;
  drive.write("WORLDS", "WELCOME\r\nTOWN\r\n");
  drive.write("DESC", c.desc_before);
  const auto run = drive.run(c.keys + "q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(row_text(run.before_last_key(), 3), menu_row("TOWN", c.shown_title, 2));
  EXPECT_EQ(drive.read("DESC"), c.desc_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleRewrite,
    testing::Values(
        // Appended, then changed again in the same run: replaced in place.
        RewriteCase{"AppendedThenChangedAgain", "WELCOME\r\nWelcome to Karvo\r\n", "2tFirst\rtSecond\r", "Second",
                    "WELCOME\r\nWelcome to Karvo\r\nTOWN\r\nSecond\r\n"},
        // Two records of TOWN: loading showed the last, the first is replaced.
        RewriteCase{"TwoRecordsOfTheWorld", "TOWN\r\nFirst\r\nTOWN\r\nLast\r\n", "2tNew\r", "New",
                    "TOWN\r\nNew\r\nTOWN\r\nLast\r\n"},
        // A title equal to a world's name is not taken for a name line.
        RewriteCase{"ATitleEqualToAName", "WELCOME\r\nTOWN\r\nTOWN\r\nOld\r\n", "2tNew\r", "New",
                    "WELCOME\r\nTOWN\r\nTOWN\r\nNew\r\n"},
        // A hand-edited name line with blanks: loading matched it, the exact
        // comparison does not, so the title gets a record of its own.
        RewriteCase{"ANameLineWithBlanks", "   TOWN\r\nOld\r\n", "2tNew\r", "New", "   TOWN\r\nOld\r\nTOWN\r\nNew\r\n"},
        // A last line without its line end, and a byte 26 after the records:
        // the rewrite holds the lines read, each with CR LF.
        RewriteCase{"ALastLineWithoutItsEnd", "TOWN\r\nOld", "2tNew\r", "New", "TOWN\r\nNew\r\n"},
        RewriteCase{"AnEndOfFileByteAfterTheRecords", "TOWN\r\nOld\r\n\x1a junk", "2tNew\r", "New",
                    "TOWN\r\nNew\r\n"}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(TitleEditing, ANameWithACommaIsStoredQuotedAndReadsBackWhole) {
  MenuDrive drive;
  // Hand-edited: the quotes make the comma part of the name.
  drive.write("WORLDS", "WELCOME\r\n\"QU,OTE\"\r\n");
  auto run = drive.run("2tFirst\rq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.read("DESC"), "WELCOME\r\nWelcome to Karvo\r\n\"QU,OTE\"\r\nFirst\r\n");

  // The next start reaches the menu with the title, and a change replaces it.
  run = drive.run("2tSecond\rq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(row_text(run.screens.at(0), 3), menu_row("QU,OTE", "First", 2));
  EXPECT_EQ(drive.read("DESC"), "WELCOME\r\nWelcome to Karvo\r\n\"QU,OTE\"\r\nSecond\r\n");
}

// No line of desc reads back as a name with a double quote in it: the
// dialog says so, asks for no title and leaves desc as it was.
TEST(TitleEditing, ANameThatDescCannotHoldGetsNoTitle) {
  MenuDrive drive;
  drive.write("WORLDS", "WELCOME\r\nQU\"OTE\r\n");
  const std::string desc = drive.read("DESC");
  // The key after "Push a key..." would be a title's first letter if one were asked for.
  auto run = drive.run("2tNq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto* dialog = first_dialog_screen(run);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(row_text(*dialog, 3), padded("QU\"OTE"));
  EXPECT_EQ(row_text(*dialog, 5), padded("This world's name cannot be stored in desc, so it cannot have a title."));
  EXPECT_EQ(row_text(*dialog, 6), padded("Push a key..."));
  EXPECT_EQ(drive.read("DESC"), desc);
  EXPECT_EQ(row_text(run.before_last_key(), 3), menu_row("QU\"OTE", "", 2));
}

TEST(TitleEditing, ADialogOnRow23RepaintsOnlyScreenRow24) {
  MenuDrive drive;
  drive.write_numbered_worlds(25);
  std::string keys(22, '2');
  const auto run = drive.run(keys + "tBottom\rq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto& before = run.screens.at(22);  // the key wait that read "t"
  const auto& after = run.before_last_key();
  ASSERT_EQ(before.page, 0);
  ASSERT_EQ(after.page, 0);
  const auto* dialog = first_dialog_screen(run);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(row_text(*dialog, 2), padded("ID number: 23 "));
  EXPECT_EQ(row_text(*dialog, 3), padded("W23"));

  for (int row = 1; row <= 25; ++row) {
    if (row == 24) continue;
    EXPECT_EQ(row_text(after, row), row_text(before, row)) << "row " << row;
    EXPECT_EQ(row_attributes(after, row), row_attributes(before, row)) << "row " << row;
  }
  EXPECT_EQ(row_text(before, 24), menu_row("W23", "", 23));
  EXPECT_EQ(row_text(after, 24), menu_row("W23", "Bottom", 23));
  EXPECT_EQ(menu_test::highlighted_rows(after), std::vector<int>{24});
  EXPECT_EQ(drive.read("DESC"), "WELCOME\r\nWelcome to Karvo\r\nW23\r\nBottom\r\n");
}

}  // namespace
