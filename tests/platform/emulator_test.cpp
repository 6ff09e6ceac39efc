/*
 * Feeds made-up exit statuses and output to the functions that decide whether a dosbox run failed
 * and that word the report for the user.
 */
#include "platform/emulator.h"

#include <gtest/gtest.h>

namespace {

// dosbox gives up with status 0 and "Exit to error:" in its output; any
// other status than 0 is a failure too.
TEST(Emulator, FailureIsToldByStatusOrByItsLastWords) {
  struct Case {
    int status;
    const char* output;
    bool failed;
  };
  const Case cases[] = {
      {0, "DOSBox version 0.74-3\n---\n", false},
      {0, "DOSBox version 0.74-3\n---\nExit to error: Can't init SDL No available video device\n", true},
      {1, "", true},
      {139, "DOSBox version 0.74-3\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::emulator_failed(c.status, c.output), c.failed) << c.output;
}

TEST(Emulator, TheReportShowsTheLastLinesTheStatusAndTheLog) {
  std::string output;
  for (int i = 1; i <= 7; ++i) output += "line " + std::to_string(i) + "\r\n\r\n";
  output += "line\x1b]0;title\a 8\x1b[?25l\n";  // terminal controls are dropped
  const std::string report = platform::emulator_failure_report("ZZT.EXE", 1, output, "/d/DOSBOX.LOG");
  EXPECT_EQ(report,
            "dosbox could not run ZZT.EXE (it ended with exit status 1). Its last messages:\n"
            "  line 3\n  line 4\n  line 5\n  line 6\n  line 7\n  line 8\n"
            "All it said is kept in /d/DOSBOX.LOG.");
  // With status 0 and no output, the report names neither a status nor last messages.
  EXPECT_EQ(platform::emulator_failure_report("ZZT.EXE", 0, "", "/d/DOSBOX.LOG"),
            "dosbox could not run ZZT.EXE. It said nothing (its output goes to /d/DOSBOX.LOG).");
  EXPECT_EQ(platform::emulator_log_path("/home/p/dos"), "/home/p/dos/DOSBOX.LOG");
}

}  // namespace
