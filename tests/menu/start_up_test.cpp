// Start-up of the menu program: the refusal of a start without the marker
// byte, the loading screen in its colours, the exclusion count, the guard
// form of cont.bat and the debug flag from the command line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/menu/menu_fixture.h"

namespace {

using menu_test::MenuDrive;
using menu_test::padded;
using menu_test::row_attributes;
using menu_test::row_text;

using menu_test::guard_batch_file;

// The names parameterised cases are run under: the case's own, so that a
// test keeps its name from build to build.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct RefusalCase {
  const char* name;
  std::string tail;
};

// Shown as its name (a test's name and description stay the same from build to build).
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ShowsOnlyItsLineAndTouchesNothing) {
  MenuDrive drive;
  drive.write("CONT.BAT", "echo left from before\r\n");
  const auto files_before = drive.menu_files();
  const auto run = drive.run("", GetParam().tail);
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.menu_files(), files_before);

  const auto& screen = run.final_screen();
  EXPECT_EQ(row_text(screen, 1), padded("Type KARVO to start the program!"));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(row_text(screen, row), padded("")) << row;
  // In the colours the screen already had: nothing was set.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(row_attributes(screen, row), menu_test::uniform_row("07")) << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Tails, Refusal,
                         testing::Values(RefusalCase{"NoArguments", ""},  // typed without arguments
                                         RefusalCase{"ABlank", " "},
                                         RefusalCase{"DebugLetterAlone", " d"},
                                         RefusalCase{"AByteNextTo255", " \xfe"}),
                         case_name<RefusalCase>);

struct ExclusionCase {
  const char* name;
  std::string exclude;
  std::string count_line;
};

// Shown as its name (a test's name and description stay the same from build to build).
void PrintTo(const ExclusionCase& c, std::ostream* out) { *out << c.name; }

class LoadingScreen : public testing::TestWithParam<ExclusionCase> {};

// The listing is left out, so the scan right after arming fails: the screen
// then still shows every start-up line above the error report.
TEST_P(LoadingScreen, ShowsEachPhaseAndCountsTheExclusions) {
  MenuDrive drive;
  drive.write("EXCLUDE", GetParam().exclude);
  drive.set_listing("", false);
  const auto run = drive.run(" ");
  ASSERT_FALSE(run.screens.empty());
  const auto& screen = run.final_screen();

  EXPECT_EQ(row_text(screen, 1), padded(std::string(35, ' ') + "Loading..."));
  EXPECT_EQ(row_attributes(screen, 1), menu_test::uniform_row("1F"));
  const std::vector<std::string> expected = {
      "Configuration file loading...", "Writing spawning batch file...",
      "Loading exclusion file...",     GetParam().count_line,
      "Welcome to Karvo!",             "",
      "Reading ZZT directory..."};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(row_text(screen, static_cast<int>(i) + 2), padded(expected[i]));
  }
  // Text in 0 on 7 on a screen cleared in 1 on 15 (shown as 1 on 7).
  std::string row2;
  for (int column = 1; column <= 80; ++column) row2 += column <= 29 ? "70" : "71";
  EXPECT_EQ(row_attributes(screen, 2), row2);
  EXPECT_EQ(row_attributes(screen, 25), menu_test::uniform_row("71"));
  EXPECT_EQ(drive.read("CONT.BAT"), guard_batch_file);
}

INSTANTIATE_TEST_SUITE_P(
    Exclusions, LoadingScreen,
    testing::Values(ExclusionCase{"OneEmptyEntry", "\r\n", " 1  entries read."},
                    ExclusionCase{"ACommaEndsAnEntry", "ONE\r\nTWO,THREE\r\n", " 3  entries read."},
                    // An empty last line is one more (empty) entry.
                    ExclusionCase{"AnEmptyLastLine", "ONE\r\nTWO\r\n\r\n", " 3  entries read."}),
    case_name<ExclusionCase>);

struct DebugCase {
  const char* name;
  std::string tail;
  std::string restart_line;
};

// Shown as its name (a test's name and description stay the same from build to build).
void PrintTo(const DebugCase& c, std::ostream* out) { *out << c.name; }

class DebugFlag : public testing::TestWithParam<DebugCase> {};

// The flag shows in the restart line of the launch form of cont.bat.
TEST_P(DebugFlag, IsSetByTheLetterDAnywhereOnTheCommandLine) {
  MenuDrive drive;
  // ENTER launches WELCOME; the blanks answer the debug pauses, if any.
  const auto run = drive.run("\r      ", GetParam().tail);
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  const std::string cont = drive.read("CONT.BAT");
  const std::string last = "\r\n" + GetParam().restart_line + "\r\n";
  ASSERT_GE(cont.size(), last.size()) << cont;
  EXPECT_EQ(cont.substr(cont.size() - last.size()), last) << cont;
}

INSTANTIATE_TEST_SUITE_P(Tails, DebugFlag,
                         testing::Values(DebugCase{"NoArgument", " \xff", "karvo"},  // KARVO
                                         DebugCase{"SmallD", " \xff" "d", "karvo d"},  // KARVO d
                                         DebugCase{"CapitalD", " \xff" "D", "karvo d"},  // KARVO D
                                         DebugCase{"AWordWithAD", " \xff" "old", "karvo d"},
                                         DebugCase{"AWordWithoutD", " \xff" "xyz", "karvo"}),
                         case_name<DebugCase>);

}  // namespace
