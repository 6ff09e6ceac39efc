// The command shell: its line splitting directly, then the built COMMAND
// program on a temporary drive C: (C:\KARVO current), the way the suite and
// its batch files use it. Its name rules are tested with platform's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/shell/command_text.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

TEST(ShellLine, RedirectionsAreTakenOutWhereverTheyStand) {
  auto sort = shell::split_redirections("sort <C:\\KARVO\\worlds>C:\\KARVO\\sorted");
  EXPECT_EQ(sort.command, "sort ");
  EXPECT_EQ(sort.input, "C:\\KARVO\\worlds");
  ASSERT_EQ(sort.outputs.size(), 1u);
  EXPECT_EQ(sort.outputs[0].target, "C:\\KARVO\\sorted");
  EXPECT_FALSE(sort.outputs[0].append);

  auto copy = shell::split_redirections("copy sorted worlds /y>nul");
  EXPECT_EQ(copy.command, "copy sorted worlds /y");
  ASSERT_EQ(copy.outputs.size(), 1u);
  EXPECT_TRUE(shell::is_nul_device(copy.outputs[0].target));

  auto append = shell::split_redirections("echo a >> log b");
  EXPECT_EQ(append.command, "echo a  b");
  ASSERT_EQ(append.outputs.size(), 1u);
  EXPECT_TRUE(append.outputs[0].append);

  EXPECT_TRUE(shell::split_redirections("echo >").missing_target);

  // The tail of a program keeps its leading blank and every byte typed.
  auto word = shell::split_command("  karvoexe \xFF" "d");
  EXPECT_EQ(word.word, "karvoexe");
  EXPECT_EQ(word.tail, " \xFF" "d");
  EXPECT_EQ(shell::split_command("dir/b").tail, "/b");

  EXPECT_TRUE(shell::is_nul_device("NUL"));
  EXPECT_TRUE(shell::is_nul_device("C:\\KARVO\\nul.txt"));
  EXPECT_FALSE(shell::is_nul_device("NULL"));
}

TEST(ShellLine, BatchParameters) {
  const std::vector<std::string> arguments{"karvo", "d"};
  EXPECT_EQ(shell::substitute_parameters("karvoexe \xFF%1", arguments), "karvoexe \xFF" "d");
  EXPECT_EQ(shell::substitute_parameters("%0 %2%3 100%% %x", arguments), "karvo  100% %x");
}

// A temporary drive C: with C:\KARVO as the working directory.
class ShellDrive : public ::testing::Test {
 protected:
  ShellDrive() { fs::create_directories(karvo()); }

  fs::path karvo() const { return drive_.path() / "KARVO"; }

  test_support::RunResult shell(const std::vector<std::string>& arguments, const std::string& input = "") const {
    test_support::RunOptions options;
    options.working_directory = karvo();
    options.environment = {{"KARVO_DRIVE_C", drive_.path().string()}};
    options.unset = {"COMSPEC", "KARVO_COMMAND_TAIL", "KARVO_STATE_OUT", "KARVO_DIR_C"};
    options.input = input;
    return test_support::run(test_support::bin_dir() / "command", arguments, options);
  }
  test_support::RunResult line(const std::string& command_line) const { return shell({"/C", command_line}); }

  // The host names in C:\KARVO, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(karvo())) result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }

  // The probe program as C:\KARVO\PROBE.EXE (a host executable).
  void install_probe() const {
    fs::copy_file(test_support::bin_dir() / "shell_test_probe", karvo() / "PROBE.EXE");
  }

  test_support::TempDir drive_;
};

using Names = std::vector<std::string>;

TEST_F(ShellDrive, RenameByPatternOneFileAtATime) {
  struct Case {
    const char* what;
    Names before;
    const char* command;
    Names after;
    bool complains;
  };
  const Case cases[] = {
      {"new extension, base names kept", {"CAVES.SAV", "TOWN.SAV", "TOWN.ZZT"}, "ren *.sav *.hmb",
       {"CAVES.HMB", "TOWN.HMB", "TOWN.ZZT"}, false},
      {"question marks take the source's characters", {"ABC.TXT", "ABD.TXT", "ADC.TXT"}, "ren a?c.txt x?z.txt",
       {"ABD.TXT", "XBZ.TXT", "XDZ.TXT"}, false},
      {"an existing name is left alone, the others renamed", {"A.HMB", "A.SAV", "B.SAV"}, "ren *.sav *.hmb",
       {"A.HMB", "A.SAV", "B.HMB"}, true},
      {"plain rename onto an existing name", {"A.TXT", "B.TXT"}, "ren a.txt b.txt", {"A.TXT", "B.TXT"}, true},
      {"nothing matches", {"A.TXT"}, "ren *.war *.zip", {"A.TXT"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(karvo())) fs::remove_all(entry.path());
    for (const std::string& name : c.before) write_file(karvo() / name, name);
    auto result = line(c.command);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(result.output.find("Duplicate file name or file not found") != std::string::npos, c.complains)
        << result.output;
    // Every file keeps its own content under its old or new name.
    for (const std::string& name : c.before) {
      auto it = std::find_if(c.after.begin(), c.after.end(), [&](const std::string& n) {
        return fs::exists(karvo() / n) && read_file(karvo() / n) == name;
      });
      EXPECT_NE(it, c.after.end()) << "content of " << name << " lost";
    }
  }
}

TEST_F(ShellDrive, RenameRefusesAPathInTheNewName) {
  write_file(karvo() / "A.TXT", "a");
  auto result = line("ren a.txt C:\\b.txt");
  EXPECT_EQ(result.output, "Invalid parameter - C:\\b.txt\r\n");
  EXPECT_EQ(names(), Names{"A.TXT"});
}

TEST_F(ShellDrive, CopyUnderSlashCReplacesWithoutAQuestion) {
  struct Case {
    const char* what;
    const char* command;
    bool target_exists;
    const char* output;
    const char* target;  // content of B.TXT afterwards
  };
  const Case cases[] = {
      {"new target", "copy a.txt b.txt", false, "        1 file(s) copied\r\n", "new"},
      {"existing target, no /y", "copy a.txt b.txt", true, "        1 file(s) copied\r\n", "new"},
      {"existing target, /y", "copy a.txt b.txt /y", true, "        1 file(s) copied\r\n", "new"},
      {"message sent to NUL", "copy a.txt b.txt /y>nul", true, "", "new"},
      {"missing source", "copy none.txt b.txt", true, "File not found - none.txt\r\n        0 file(s) copied\r\n",
       "old"},
      {"onto itself", "copy b.txt B.TXT", true, "File cannot be copied onto itself\r\n        0 file(s) copied\r\n",
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(karvo() / "B.TXT");
    write_file(karvo() / "A.TXT", "new");
    if (c.target_exists) write_file(karvo() / "B.TXT", "old");
    auto result = line(c.command);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(read_file(karvo() / "B.TXT"), c.target);
    EXPECT_EQ(names(), (Names{"A.TXT", "B.TXT"}));  // no NUL file, no leftovers
  }
}

TEST_F(ShellDrive, CopyAtThePromptAsksBeforeReplacing) {
  struct Case {
    const char* what;
    const char* input;
    bool asks;
    const char* target;
  };
  const Case cases[] = {
      {"answer no", "copy a.txt b.txt\nn\nexit\n", true, "old"},
      {"answer yes", "copy a.txt b.txt\ny\nexit\n", true, "new"},
      {"input ends at the question: nothing replaced", "copy a.txt b.txt\n", true, "old"},
      {"/y never asks", "copy a.txt b.txt /y\nexit\n", false, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(karvo() / "A.TXT", "new");
    write_file(karvo() / "B.TXT", "old");
    auto result = shell({}, c.input);
    EXPECT_EQ(result.output.find("Overwrite b.txt (Yes/No/All)?") != std::string::npos, c.asks) << result.output;
    EXPECT_EQ(read_file(karvo() / "B.TXT"), c.target);
  }
}

TEST_F(ShellDrive, RedirectionCreatesItsTargetFirst) {
  write_file(karvo() / "BATCH.BAT", "@echo one>out.txt\r\n@echo two >>OUT.TXT\r\n@ren none.txt x.txt >made\r\n");
  auto result = line("batch");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(read_file(karvo() / "OUT.TXT"), "one\r\ntwo \r\n");  // the blank before ">>" is echo's text
  EXPECT_EQ(read_file(karvo() / "MADE"), "Duplicate file name or file not found\r\n");

  // The listing names its own target, which exists before dir runs.
  EXPECT_EQ(line("dir /b >list").output, "");
  EXPECT_EQ(read_file(karvo() / "LIST"), "BATCH.BAT\r\nLIST\r\nMADE\r\nOUT.TXT\r\n");

  // A target in a missing directory: the command does not run.
  auto failed = line("copy out.txt copied.txt >C:\\NOWHERE\\LOG");
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_NE(failed.output.find("File creation error"), std::string::npos);
  EXPECT_FALSE(fs::exists(karvo() / "COPIED.TXT"));
}

// A host failure reaches the user under the DOS code the platform maps it
// to, whichever command met it: a link to nothing is a missing file, a
// directory is no program's input, a full disk says so.
TEST_F(ShellDrive, FailuresAreToldByTheirDosCode) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  install_probe();
  fs::create_symlink(karvo() / "NOWHERE", karvo() / "LINK");
  fs::create_directories(karvo() / "SUB");
  struct Case {
    const char* command;
    int status;
    const char* output;
    const char* errors;
  };
  const Case cases[] = {
      {"type link", 0, "File not found - link\r\n", ""},
      {"copy link b.txt", 0, "File not found - b.txt\r\n        0 file(s) copied\r\n", ""},
      {"probe <sub", 1, "Path/File access error\r\n", ""},
      // D: is the host's /dev, where writing FULL finds the disk full.
      {"echo x >D:\\FULL", 1, "",
       "The output could not be written completely to D:\\FULL (Disk full)\r\n"},
  };
  for (const Case& c : cases) {
    test_support::RunOptions options;
    options.working_directory = karvo();
    options.environment = {{"KARVO_DRIVE_C", drive_.path().string()}, {"KARVO_DRIVE_D", "/dev"}};
    options.unset = {"COMSPEC", "KARVO_COMMAND_TAIL", "KARVO_STATE_OUT", "KARVO_DIR_C", "KARVO_DIR_D"};
    auto result = test_support::run(test_support::bin_dir() / "command", {"/C", c.command}, options);
    EXPECT_EQ(result.exit_status, c.status) << c.command;
    EXPECT_EQ(result.output, c.output) << c.command;
    EXPECT_EQ(result.errors, c.errors) << c.command;
  }
  EXPECT_FALSE(fs::exists(karvo() / "B.TXT"));
}

TEST_F(ShellDrive, ProgramStreamsFollowTheRedirections) {
  install_probe();
  write_file(karvo() / "WORLDS", "TOWN\r\nCAVES\r\n");
  auto result = line("probe <C:\\KARVO\\worlds>C:\\KARVO\\sorted");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(read_file(karvo() / "SORTED"), "TAIL:20\r\nTOWN\r\nCAVES\r\n");
  EXPECT_EQ(line("probe x >nul").output, "");

  // A redirected batch file: its own lines and its programs' output in order.
  write_file(karvo() / "RUN.BAT", "@echo off\r\necho before\r\nprobe\r\necho after\r\n");
  EXPECT_EQ(line("run >log").output, "");
  EXPECT_EQ(read_file(karvo() / "LOG"), "before\r\nTAIL:\r\nafter\r\n");
}

TEST_F(ShellDrive, BareListingOfTheSuitesForm) {
  fs::create_directories(drive_.path() / "ZZT" / "saves");
  for (const char* name : {"town.zzt", "ZZT.EXE", "A.SAV", "long file name.zzt", "a.sav"}) {
    write_file(drive_.path() / "ZZT" / name, "x");
  }
  auto result = line("dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "");
  // A long host name is listed under its short name; a host name hidden by
  // another of the same DOS name is reported, never silently left out.
  EXPECT_EQ(read_file(karvo() / "ZZTLIST"), "A.SAV\r\nLONGFI~1.ZZT\r\nSAVES\r\nTOWN.ZZT\r\nZZT.EXE\r\n");
  EXPECT_NE(result.errors.find("\"a.sav\""), std::string::npos) << result.errors;

  // Patterns list the matching entries only; nothing matching is said on the screen.
  EXPECT_EQ(line("dir C:\\ZZT\\*.zzt /b").output, "LONGFI~1.ZZT\r\nTOWN.ZZT\r\n");
  auto none = line("dir *.xyz /b");
  EXPECT_EQ(none.output, "");
  EXPECT_EQ(none.errors, "File not found\r\n");
}

TEST_F(ShellDrive, BatchFilesChainWithoutReturn) {
  write_file(karvo() / "FIRST.BAT",
             "@echo off\r\necho first %1\r\n\r\nsecond %1 b\r\necho never shown\r\n");
  write_file(karvo() / "SECOND.BAT", "echo second %0 %1 %2 %3 100%%\r\n");
  auto result = line("first a");
  EXPECT_EQ(result.output, "first a\r\nsecond second a b  100%\r\n");
  EXPECT_EQ(result.exit_status, 0);
}

// A program broken off by Ctrl-C ends the whole batch job, the batch files
// it chains to and its callers too; one that merely fails does not.
TEST_F(ShellDrive, ABrokenOffProgramEndsTheBatchJob) {
  write_file(karvo() / "BROKEN.EXE", "#!/bin/sh\nkill -INT $$\n");
  write_file(karvo() / "FAILS.EXE", "#!/bin/sh\nexit 1\n");
  for (const char* program : {"BROKEN.EXE", "FAILS.EXE"}) {
    fs::permissions(karvo() / program, fs::perms::owner_all);
  }
  write_file(karvo() / "OUTER.BAT", "@echo off\r\necho outer\r\ncall inner\r\necho outer goes on\r\n");
  write_file(karvo() / "INNER.BAT", "fails\r\necho inner goes on\r\nbroken\r\necho never\r\nouter\r\n");
  auto result = line("outer");
  EXPECT_EQ(result.output, "outer\r\ninner goes on\r\n");
  EXPECT_EQ(result.exit_status, 130);
}

// karvo.bat runs the menu program and then hands over to whichever form of
// cont.bat the menu program left; "echo off" holds in cont.bat too, so the
// user sees only the texts meant for them.
TEST_F(ShellDrive, StartBatchFileChainsToEachFormOfTheContinuationFile) {
  install_probe();
  fs::rename(karvo() / "PROBE.EXE", karvo() / "KARVOEXE.EXE");
  // The game stand-in of this test takes the "cont" line out of karvo.bat,
  // so that the launch form's restart of karvo.bat ends after one round.
  fs::create_directories(drive_.path() / "ZZT");
  write_file(drive_.path() / "ZZT" / "ZZT.EXE",
             "#!/bin/sh\necho GAME in $(basename \"$PWD\")\n"
             "printf '@echo off\\r\\nkarvoexe \\377%%1\\r\\n' >../KARVO/KARVO.BAT\n");
  fs::permissions(drive_.path() / "ZZT" / "ZZT.EXE", fs::perms::owner_all);
  struct Case {
    const char* form;
    const char* cont;
    const char* output;
  };
  const Case cases[] = {
      {"guard", "@echo off\r\necho Karvo was not exited properly. Push Q\r\necho to exit it.\r\n\r\n",
       "TAIL:20ff\r\nKarvo was not exited properly. Push Q\r\nto exit it.\r\n"},
      // cls clears the screen, so the farewell line is all that is left on it.
      {"farewell", "cls\r\n@echo Thank you for using KARVO!\r\n",
       "TAIL:20ff\r\n\x1b[2J\x1b[HThank you for using KARVO!\r\n"},
      {"launch", "@echo off\r\ncd C:\\ZZT\r\nzzt\r\ncd C:\\KARVO\r\nkarvo d\r\n",
       "TAIL:20ff\r\nGAME in ZZT\nTAIL:20ff64\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    write_file(karvo() / "KARVO.BAT", "@echo off\r\nkarvoexe \xFF%1\r\ncont\r\n");
    write_file(karvo() / "CONT.BAT", c.cont);
    auto result = line("karvo");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, "");
  }
}

// Each line is read afresh from where the last one ended, so a program
// may rewrite the lines still to come; a Ctrl-Z ends the batch file.
TEST_F(ShellDrive, BatchFileIsReadOnFromWhereItsLastLineEnded) {
  write_file(karvo() / "REWRITE.EXE",
             "#!/bin/sh\nprintf '@echo off\\r\\nrewrite\\r\\necho new\\r\\n' >TEST.BAT\n");
  fs::permissions(karvo() / "REWRITE.EXE", fs::perms::owner_all);
  write_file(karvo() / "TEST.BAT", "@echo off\r\nrewrite\r\necho old\r\necho more\r\n");
  EXPECT_EQ(line("test").output, "new\r\n");
  write_file(karvo() / "ENDED.BAT", "@echo off\r\necho one\r\n\x1a" "echo two\r\n");
  EXPECT_EQ(line("ended").output, "one\r\n");
  // A batch file gone says so; one that cannot be read any more, why.
  write_file(karvo() / "SWAP.EXE", "#!/bin/sh\nrm \"$1\"\n[ -z \"$2\" ] || mkdir \"$1\"\n");
  fs::permissions(karvo() / "SWAP.EXE", fs::perms::owner_all);
  write_file(karvo() / "GONE.BAT", "@echo off\r\nswap GONE.BAT\r\necho never\r\n");
  EXPECT_EQ(line("gone").output, "Batch file missing\r\n");
  write_file(karvo() / "MOVED.BAT", "@echo off\r\nswap MOVED.BAT dir\r\necho never\r\n");
  EXPECT_EQ(line("moved").output, "Path/File access error\r\n");
}

TEST_F(ShellDrive, BatchLinesAreEchoedWithThePromptUntilEchoOff) {
  write_file(karvo() / "SHOW.BAT", "echo one\r\n@echo two\r\necho\r\necho off\r\necho three\r\necho\r\n");
  EXPECT_EQ(line("show").output,
            "\r\nC:\\KARVO>echo one\r\none\r\n"
            "two\r\n"
            "\r\nC:\\KARVO>echo\r\nECHO is on\r\n"
            "\r\nC:\\KARVO>echo off\r\n"
            "three\r\nECHO is off\r\n");
}

TEST_F(ShellDrive, ByteTwoFiftyFiveReachesTheProgram) {
  install_probe();
  // karvo.bat's line: the tail is the blank, the byte 255 and the argument.
  write_file(karvo() / "KARVO.BAT", "@echo off\r\nprobe \xFF%1\r\n");
  EXPECT_EQ(line("karvo d").output, "TAIL:20ff64\r\n");
  EXPECT_EQ(line("karvo").output, "TAIL:20ff\r\n");
  // Typed directly, the tail is kept blank for blank.
  EXPECT_EQ(line("probe  a\xFF b").output, "TAIL:202061ff2062\r\n");
}

TEST_F(ShellDrive, ExitStatusOfOneCommandLine) {
  write_file(karvo() / "FIVE.EXE", "#!/bin/sh\nexit 5\n");
  fs::permissions(karvo() / "FIVE.EXE", fs::perms::owner_all);
  struct Case {
    const char* command;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"echo hi", 0, "hi\r\n"},                              // built-in
      {"five", 5, ""},                                       // a program's own status
      {"nosuch /x", 1, "Bad command or file name\r\n"},      // unknown command
      {"cd nowhere", 0, "Invalid directory\r\n"},
      {"cd", 0, "C:\\KARVO\r\n"},
      {"cls", 0, "\x1b[2J\x1b[H"},
  };
  for (const Case& c : cases) {
    auto result = line(c.command);
    EXPECT_EQ(result.exit_status, c.status) << c.command;
    EXPECT_EQ(result.output, c.output) << c.command;
  }
}

// Built-ins are found by name in any case; CD, CHDIR and ECHO also take a
// "." or "\\" right after the name ("cd..", "echo."), other names do not.
TEST_F(ShellDrive, BuiltinsByNameInAnyCaseAndGluedToTheirTail) {
  write_file(karvo() / "A.TXT", "a");
  write_file(karvo() / "TEST.BAT",
             "@echo off\r\ncd..\r\ncd\r\nCHDIR\\KARVO\r\nchdir\r\necho.\r\nEcHo.dot\r\n"
             "rem nothing\r\nRename a.txt b.txt\r\ndir.\r\nPAUSE\r\nCall\r\nExit\r\necho never\r\n");
  auto result = shell({"/C", "test"}, "k");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output,
            "C:\\\r\nC:\\KARVO\r\n\r\ndot\r\nBad command or file name\r\n"
            "Press any key to continue . . .\r\n");
  EXPECT_EQ(names(), (Names{"B.TXT", "TEST.BAT"}));
}

TEST_F(ShellDrive, PromptFollowsDriveAndDirectory) {
  fs::create_directories(karvo() / "SUB");
  test_support::TempDir other;
  test_support::RunOptions options;
  options.working_directory = karvo();
  options.environment = {{"KARVO_DRIVE_C", drive_.path().string()}, {"KARVO_DRIVE_D", other.path().string()}};
  options.unset = {"COMSPEC", "KARVO_COMMAND_TAIL", "KARVO_STATE_OUT", "KARVO_DIR_C", "KARVO_DIR_D"};
  options.input = "cd sub\nd:\ncd C:\\\nc:\nexit\necho not run\n";
  auto result = test_support::run(test_support::bin_dir() / "command", {}, options);
  EXPECT_EQ(result.exit_status, 0);
  // Read from a pipe, each command is shown after its prompt, as typed on a terminal.
  EXPECT_EQ(result.output,
            "\r\nC:\\KARVO>cd sub\r\n\r\nC:\\KARVO\\SUB>d:\r\n\r\nD:\\>cd C:\\\r\n\r\nD:\\>c:\r\n\r\nC:\\>exit\r\n");
}

TEST_F(ShellDrive, TypeShowsATextFileUpToItsEndOfFileByte) {
  write_file(karvo() / "WORLDS", "TOWN\r\nCAVES\r\n\x1a" "after the end");
  write_file(karvo() / "EMPTY", "");
  fs::create_directories(karvo() / "SUB");
  struct Case {
    const char* command;
    const char* output;
  };
  const Case cases[] = {
      {"type worlds", "TOWN\r\nCAVES\r\n"},
      {"type C:\\KARVO\\Worlds", "TOWN\r\nCAVES\r\n"},
      {"type empty", ""},
      {"type nosuch.txt", "File not found - nosuch.txt\r\n"},
      {"type C:\\NOWHERE\\WORLDS", "File not found - C:\\NOWHERE\\WORLDS\r\n"},
      {"type *.txt", "Invalid filename or file not found\r\n"},
      {"type sub", "Access denied - sub\r\n"},
      {"type", "Required parameter missing\r\n"},
      {"type worlds empty", "Too many parameters - empty\r\n"},
  };
  for (const Case& c : cases) {
    auto result = line(c.command);
    EXPECT_EQ(result.exit_status, 0) << c.command;
    EXPECT_EQ(result.output, c.output) << c.command;
  }
  // Redirected, it copies the text.
  EXPECT_EQ(line("type worlds >copy").output, "");
  EXPECT_EQ(read_file(karvo() / "COPY"), "TOWN\r\nCAVES\r\n");
}

TEST_F(ShellDrive, WideListingShowsFiveNamesALineAndTheTotals) {
  fs::create_directories(karvo() / "SUB");
  for (const char* name : {"A.TXT", "B.ZZT", "C", "D.SAV", "E.BAT", "F.EXE"}) write_file(karvo() / name, "1234");
  auto result = line("dir /w");
  ASSERT_EQ(result.exit_status, 0);
  const std::string listing = result.output;
  const std::string entries =
      " Directory of C:\\KARVO\r\n\r\n"
      "A.TXT           B.ZZT           C               D.SAV           E.BAT\r\n"
      "F.EXE           [SUB]\r\n"
      "        6 file(s)             24 bytes\r\n";
  EXPECT_EQ(listing.rfind(" Volume in drive C has no label\r\n", 0), 0u) << listing;
  EXPECT_NE(listing.find(entries), std::string::npos) << listing;
  EXPECT_NE(listing.find("        1 dir(s)  "), std::string::npos) << listing;
  // A pattern narrows it; /B wins over /W.
  EXPECT_NE(line("dir *.zzt /w").output.find("\r\n\r\nB.ZZT\r\n        1 file(s)              4 bytes\r\n"),
            std::string::npos);
  EXPECT_EQ(line("dir /w /b *.sav").output, "D.SAV\r\n");
}

}  // namespace
