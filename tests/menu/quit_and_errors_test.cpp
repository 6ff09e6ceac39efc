// The ends of the menu program: the quit path with its farewell cont.bat and
// cleared screen, and run-time errors, which the fatal error report ends,
// preceded by the error report once the directory scan has begun.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "tests/menu/menu_fixture.h"
#include "tests/support/test_support.h"

namespace {

using menu_test::MenuDrive;
using menu_test::padded;
using menu_test::row_attributes;
using menu_test::row_text;

using menu_test::guard_batch_file;
const std::string fatal_tail = " in line No line number in module KARVOEXE at address ";

struct QuitCase {
  const char* name;
  std::string worlds;
  std::string keys;
};

// Shown as its name (a test's name and description stay the same from build to build).
void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitPath : public testing::TestWithParam<QuitCase> {};

TEST_P(QuitPath, ClearsTheScreenAndLeavesTheFarewellBatchFile) {
  MenuDrive drive;
  drive.write("WORLDS", GetParam().worlds);
  const auto run = drive.run(GetParam().keys);
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.read("CONT.BAT"), "cls\r\n@echo Thank you for using KARVO!\r\n");

  const auto& screen = run.final_screen();
  EXPECT_EQ(row_text(screen, 1), padded("End of program!"));
  EXPECT_EQ(row_text(screen, 2), padded("Exit condition:Quitted"));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(row_text(screen, row), padded("")) << row;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(row_attributes(screen, row), menu_test::uniform_row("07")) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QuitPath,
    testing::Values(QuitCase{"SmallQ", "WELCOME\r\n", "q"},
                    QuitCase{"CapitalQ", "WELCOME\r\n", "Q"},
                    // ENTER on the empty name of a trailing empty line quits.
                    QuitCase{"EnterOnAnEmptyName", "WELCOME\r\n\r\n", "2\r"}),
    [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* what;
  std::function<void(const MenuDrive&)> break_drive;
  std::string message;
  int report_code;  // 0: the error comes before the report is armed
  bool guard_written;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.what; }

class RunTimeErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(RunTimeErrors, EndTheProgramWithTheFatalErrorReport) {
  const ErrorCase& c = GetParam();
  MenuDrive drive;
  c.break_drive(drive);
  const auto run = drive.run(" ");
  EXPECT_NE(run.result.exit_status, 0);
  ASSERT_FALSE(run.screens.empty());
  const auto& screen = run.final_screen();

  // The report line may run on over the next row: it ends where the row
  // "Hit any key to return to system" begins.
  int fatal_row = 0;
  int key_row = 0;
  for (int row = 2; row <= 25; ++row) {
    if (row_text(screen, row).rfind(c.message + fatal_tail, 0) == 0) fatal_row = row;
    if (row_text(screen, row) == padded("Hit any key to return to system")) key_row = row;
  }
  ASSERT_NE(fatal_row, 0) << "no fatal error report for " << c.message;
  EXPECT_EQ(row_text(screen, fatal_row - 1), padded(""));
  EXPECT_GT(key_row, fatal_row);
  EXPECT_LE(key_row, fatal_row + 2);

  int report_row = 0;
  for (int row = 2; row <= 25; ++row) {
    if (row_text(screen, row) == padded("--ERROR--")) report_row = row;
  }
  if (c.report_code == 0) {
    EXPECT_EQ(report_row, 0) << "error report shown before it was armed";
  } else {
    ASSERT_EQ(report_row, fatal_row - 5);
    EXPECT_EQ(row_text(screen, report_row + 1), padded("Report to " KARVO_MAINTAINER_CONTACT));
    EXPECT_EQ(row_text(screen, report_row + 2), padded("Line: 0 "));
    EXPECT_EQ(row_text(screen, report_row + 3),
              padded("Code: " + std::to_string(c.report_code) + " "));
  }
  if (c.guard_written) {
    EXPECT_EQ(drive.read("CONT.BAT"), guard_batch_file);
  } else {
    EXPECT_FALSE(drive.exists("CONT.BAT"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTimeErrors,
    testing::Values(
        // Before the directory scan: the fatal error report alone.
        ErrorCase{"no karvo.cfg", [](const MenuDrive& d) { d.remove("KARVO.CFG"); },
                  "File not found", 0, false},
        ErrorCase{"karvo.cfg of three lines",
                  [](const MenuDrive& d) { d.write("KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\n"); },
                  "Input past end of file", 0, false},
        ErrorCase{"menu directory missing",
                  [](const MenuDrive& d) {
                    d.write("KARVO.CFG", "C:\\ZZT\r\nC:\\NOWHERE\r\nC:\\PKWARE\r\nNONE\r\n");
                  },
                  "Path not found", 0, false},
        ErrorCase{"no exclude", [](const MenuDrive& d) { d.remove("EXCLUDE"); }, "File not found",
                  0, true},
        ErrorCase{"empty exclude", [](const MenuDrive& d) { d.write("EXCLUDE", ""); },
                  "Input past end of file", 0, true},
        ErrorCase{"no lastsg", [](const MenuDrive& d) { d.remove("LASTSG"); }, "File not found", 0,
                  true},
        // From the directory scan on: the error report first.
        ErrorCase{"no desc", [](const MenuDrive& d) { d.remove("DESC"); }, "File not found", 53,
                  true},
        ErrorCase{"no worlds", [](const MenuDrive& d) { d.remove("WORLDS"); }, "File not found",
                  53, true},
        ErrorCase{"empty worlds", [](const MenuDrive& d) { d.write("WORLDS", ""); },
                  "Input past end of file", 62, true},
        ErrorCase{"desc record without its title",
                  [](const MenuDrive& d) { d.write("DESC", "WELCOME\r\nHi\r\nTOWN\r\n"); },
                  "Input past end of file", 62, true}),
    [](const testing::TestParamInfo<ErrorCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

TEST(RunTimeErrors, MissingDescGivesTheReportRightAfterLoadingTheTitles) {
  MenuDrive drive;
  drive.remove("DESC");
  const auto run = drive.run(" ");
  ASSERT_FALSE(run.screens.empty());
  const auto& screen = run.final_screen();
  EXPECT_EQ(row_text(screen, 1), padded(std::string(26, ' ') + "Loading master world list..."));
  const std::vector<std::string> expected = {
      "Loading worlds...", " 1  worlds found in world database", "Loading titles...",
      "--ERROR--", "Report to " KARVO_MAINTAINER_CONTACT, "Line: 0 ", "Code: 53 ", ""};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(row_text(screen, static_cast<int>(i) + 2), padded(expected[i]));
  }
  EXPECT_EQ(row_text(screen, 10).rfind("File not found" + fatal_tail, 0), 0u) << row_text(screen, 10);
  EXPECT_EQ(row_text(screen, 11), padded("Hit any key to return to system"));
  EXPECT_EQ(drive.read("CONT.BAT"), guard_batch_file);
}

// Running out of memory is run-time error 7, reported like every other once
// the directory scan has begun. A world list far larger than the memory the
// program may take (limited with the shell's ulimit) provokes it.
TEST(RunTimeErrors, OutOfMemoryAfterTheScanGetsTheErrorReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
#endif
  MenuDrive drive;
  std::string worlds;
  for (int i = 0; i < 300000; ++i) {
    std::string name = std::to_string(i);
    worlds += "W" + std::string(29 - name.size(), '0') + name + "\r\n";
  }
  drive.write("WORLDS", worlds);

  // 16 MB of address space: enough to start, far too little for the list.
  const auto run = drive.drive().run(
      "/bin/sh", {"-c", "ulimit -v 16000 && exec \"$0\"", (test_support::bin_dir() / "karvoexe").string()},
      " ", drive.menu_dir(), {{"KARVO_COMMAND_TAIL", menu_test::karvo_tail}, {"COMSPEC", "C:\\COMMAND.COM"}});
  const auto& result = run.result;
  EXPECT_NE(result.exit_status, 0);
  const auto& screens = run.screens;
  ASSERT_FALSE(screens.empty()) << result.errors;
  const auto& screen = screens.back();
  int report_row = 0;
  for (int row = 2; row <= 25; ++row) {
    if (row_text(screen, row) == padded("--ERROR--")) report_row = row;
  }
  ASSERT_NE(report_row, 0) << "no error report";
  EXPECT_EQ(row_text(screen, report_row + 3), padded("Code: 7 "));
  EXPECT_EQ(row_text(screen, report_row + 5).rfind("Out of memory" + fatal_tail, 0), 0u)
      << row_text(screen, report_row + 5);
}

}  // namespace
