// The karvo command as a player gets it: installed into a prefix of its
// own, run on a drive folder of a player's with a home of its own, headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/installed_karvo.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux.h"
#include "zzt/world_format.h"

namespace {

namespace fs = std::filesystem;

using launcher_test::InstalledKarvo;
using launcher_test::new_drive_question;
using launcher_test::usual_answers_question;

TEST_F(InstalledKarvo, FirstStartSetsUpTheDriveAndTheNextStartsTheMenu) {
  const fs::path drive = tmp_ / "dos";
  auto first = karvo({drive.string()}, "\r\r");
  ASSERT_EQ(first.exit_status, 0) << first.output << first.errors;
  EXPECT_NE(first.output.find(new_drive_question + " \n"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find(usual_answers_question + " \n"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Type karvo to start the menu."), std::string::npos) << first.output;
  // The script that lays it out says nothing in its own name.
  EXPECT_EQ(first.output.find("make-drive: drive laid out"), std::string::npos) << first.output;

  // The drive's layout: each program the installed one, set up by the answers.
  const fs::path programs = prefix() / "libexec" / "karvo";
  for (const auto& [program, place] : test_support::drive_programs()) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(fs::exists(drive / place));
    EXPECT_EQ(test_support::read_file(drive / place), test_support::read_file(programs / program));
  }
  EXPECT_EQ(test_support::read_file(drive / "KARVO" / "KARVO.CFG"), "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n");
  EXPECT_TRUE(fs::exists(drive / "KARVO" / "KARVO.BAT"));
  for (const char* archive : {"WORLD.ZIP", "SAVES.ZIP"}) EXPECT_TRUE(fs::exists(drive / "KARVO" / archive)) << archive;
  EXPECT_EQ(test_support::read_file(remembered()), "drive=" + fs::canonical(drive).string() + "\n");

  // A world the player copies in is found by the next start, which quits with Q.
  test_support::write_file(drive / "ZZT" / "CASTLE.ZZT", world_format::make_world({"CASTLE", {"Gate"}, false}));
  const fs::path log = tmp_ / "screens";
  // A key for "New ZZT games found!", then Q in the menu.
  auto second = karvo({}, " Q", {{"KARVO_SCREEN_LOG", log.string()}});
  ASSERT_EQ(second.exit_status, 0) << second.output << second.errors;
  auto screens = test_support::read_screen_log(log);
  ASSERT_FALSE(screens.empty());
  bool menu_shown = false;
  for (const auto& screen : screens) {
    menu_shown = menu_shown || (screen.text[1].rfind("CASTLE", 0) == 0 && screen.text[2].rfind("WELCOME", 0) == 0);
  }
  EXPECT_TRUE(menu_shown) << "no screen lists CASTLE and WELCOME";
  EXPECT_EQ(test_support::read_file(drive / "KARVO" / "CONT.BAT"), "cls\r\n@echo Thank you for using KARVO!\r\n");
  EXPECT_NE(second.output.find("Thank you for using KARVO!"), std::string::npos) << second.output;
}

// In a real terminal: the player types the setup's answers, and the next
// start shows the menu. The settings go where XDG_CONFIG_HOME says.
TEST_F(InstalledKarvo, InATerminalThePlayerAnswersTheSetupAndTheNextStartShowsTheMenu) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path drive = tmp_ / "dos";
  const std::string ended = "karvo ended with status ";
  // The terminal stays open after karvo, showing its exit status below what
  // it left (a pane that ends at once gets tmux's message over the screen).
  auto in_terminal = [&](const std::string& arguments) {
    const std::string command = "'" + (prefix() / "bin" / "karvo").string() + "' " + arguments + "; echo \"" +
                                ended + "$?\"; exec sleep 600";
    return test_support::Tmux("/bin/sh", {"-c", command},
                              {{"HOME", home().string()},
                               {"XDG_CONFIG_HOME", (tmp_ / "settings").string()},
                               {"KARVO_CONSOLE", "terminal"}});
  };
  {
    auto terminal = in_terminal("'" + drive.string() + "'");
    ASSERT_TRUE(terminal.wait_for(new_drive_question)) << terminal.last_capture();
    terminal.press("Enter");
    ASSERT_TRUE(terminal.wait_for(usual_answers_question)) << terminal.last_capture();
    terminal.type("n");
    terminal.press("Enter");
    for (const auto& [question, answer] : std::vector<std::pair<std::string, std::string>>{
             {"Etc:   C:\\KARVO", "C:\\KARVO"},
             {"Enter the ZZT directory.", "C:\\ZZT"},
             {"(pkzip.exe and pkunzip.exe) directory", "C:\\PKWARE"},
             {"if you don't want to sort.", "C:\\DOS"}}) {
      ASSERT_TRUE(terminal.wait_for(question)) << terminal.last_capture();
      terminal.type(answer);
      terminal.press("Enter");
    }
    ASSERT_TRUE(terminal.wait_for(ended)) << terminal.last_capture();
    const std::string screen = terminal.capture();
    EXPECT_NE(screen.find("Type karvo to start the menu."), std::string::npos) << screen;
    EXPECT_NE(screen.find(ended + "0"), std::string::npos) << screen;
  }
  EXPECT_EQ(test_support::read_file(tmp_ / "settings" / "karvo" / "config"),
            "drive=" + fs::canonical(drive).string() + "\n");

  auto terminal = in_terminal("");
  ASSERT_TRUE(terminal.wait_for("Welcome to Karvo")) << terminal.last_capture();
  terminal.type("Q");
  ASSERT_TRUE(terminal.wait_for(ended)) << terminal.last_capture();
  const std::string farewell = terminal.capture();
  EXPECT_NE(farewell.find("Thank you for using KARVO!"), std::string::npos) << farewell;
  EXPECT_NE(farewell.find(ended + "0"), std::string::npos) << farewell;
}

// A new drive is offered the setup's usual answers: ENTER (even pressed
// four times, as for the setup's questions) or yes takes them; no runs the
// setup program to be answered by the player.
TEST_F(InstalledKarvo, ANewDriveIsOfferedTheUsualSetupAnswers) {
  struct Case {
    const char* what;
    std::string input;
    std::string config;  // KARVO.CFG afterwards
  };
  const std::string usual = "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n";
  const Case cases[] = {
      {"ENTER four times", "\r\r\r\r\r", usual},
      {"yes", "yes\nyes\n", usual},
      {"no, then the player's own answers", "\rn\rC:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rNONE\r",
       "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nNONE\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path drive = tmp_ / ("dos" + std::to_string(++n));
    fs::remove(remembered());
    auto first = karvo({drive.string()}, c.input);
    ASSERT_EQ(first.exit_status, 0) << first.output << first.errors;
    EXPECT_NE(first.output.find(usual_answers_question), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Karvo is set up on " + fs::canonical(drive).string()), std::string::npos)
        << first.output;
    EXPECT_EQ(test_support::read_file(drive / "KARVO" / "KARVO.CFG"), c.config);
    EXPECT_EQ(test_support::read_file(drive / "KARVO" / "KARVO.BAT"), "@echo off\r\nkarvoexe \xff%1\r\ncont\r\n");
    EXPECT_TRUE(fs::exists(drive / "KARVO" / "WORLD.ZIP"));
  }
}

// The settings file names a drive relative to wherever karvo starts: it is
// refused, nothing is laid out there and the file stays as it was. A drive
// named on the command line is stored with its full name.
TEST_F(InstalledKarvo, ARelativeRememberedDriveIsRefusedAndNothingChanges) {
  fs::create_directories(tmp_ / "somewhere");
  const std::string settings = "# mine\ndrive=somewhere\n";
  test_support::write_file(remembered(), settings);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--shell"}, {"list"}, {"add", "x.zzt"}}) {
    SCOPED_TRACE(arguments.empty() ? "karvo" : arguments.front());
    auto result = karvo(arguments, "\r");
    EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
    EXPECT_NE(result.errors.find("names the drive \"somewhere\", which is no full folder name"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(fs::is_empty(tmp_ / "somewhere"));
    // Nor beside the programs, where make-drive runs.
    EXPECT_FALSE(fs::exists(prefix() / "libexec" / "karvo" / "somewhere"));
    EXPECT_EQ(test_support::read_file(remembered()), settings);
  }

  set_up(tmp_ / "dos");  // named as a full path by the test; a relative one:
  auto relative = karvo({"dos", "--shell"}, "exit\r");
  ASSERT_EQ(relative.exit_status, 0) << relative.output << relative.errors;
  EXPECT_EQ(test_support::read_file(remembered()), "drive=" + fs::canonical(tmp_ / "dos").string() + "\n# mine\n");
}

TEST_F(InstalledKarvo, ThePlayersGameWorldsAndFilesAreKeptByteForByte) {
  // A dosbox C: folder as players keep it, in small letters.
  const fs::path drive = tmp_ / "dos";
  const std::string game = "MZ\x90\x00 the real game";
  const std::string world = world_format::make_world({"TOWN", {"Town square", "Bank"}, false});
  const std::string saved = world_format::make_saved_game(world);
  const std::string autoexec = "@echo off\r\npath c:\\dos\r\n";
  test_support::write_file(drive / "zzt" / "zzt.exe", game);
  test_support::write_file(drive / "zzt" / "town.zzt", world);
  test_support::write_file(drive / "zzt" / "town.sav", saved);
  test_support::write_file(drive / "autoexec.bat", autoexec);

  set_up(drive);
  EXPECT_EQ(test_support::read_file(drive / "zzt" / "zzt.exe"), game);
  EXPECT_EQ(test_support::read_file(drive / "zzt" / "town.zzt"), world);
  EXPECT_EQ(test_support::read_file(drive / "zzt" / "town.sav"), saved);
  EXPECT_EQ(test_support::read_file(drive / "autoexec.bat"), autoexec);
  EXPECT_FALSE(fs::exists(drive / "ZZT")) << "a second ZZT folder beside the player's zzt";
  EXPECT_TRUE(fs::exists(drive / "KARVO" / "KARVO.BAT"));
}

TEST_F(InstalledKarvo, ADriveAlreadySetUpIsRememberedAndStartsTheMenuWithoutSetup) {
  const fs::path drive = tmp_ / "dos";
  set_up(drive);
  test_support::write_file(drive / "KARVO" / "DESC", "WELCOME\r\nMy own title\r\n");
  fs::remove(remembered());

  // No setup answers: a setup run would end at the end of input and fail.
  auto again = karvo({drive.string()}, "Q");
  ASSERT_EQ(again.exit_status, 0) << again.output << again.errors;
  EXPECT_NE(again.output.find("Thank you for using KARVO!"), std::string::npos) << again.output;
  EXPECT_EQ(test_support::read_file(drive / "KARVO" / "DESC"), "WELCOME\r\nMy own title\r\n");
  EXPECT_EQ(test_support::read_file(remembered()), "drive=" + fs::canonical(drive).string() + "\n");
}

// A window closed while karvo lays out a new drive, at each command that
// writes, flushes, renames or removes the installation's starter files on
// their way into KARVO (and inside each copy, cut short): what it leaves
// holds either none of them or all of them whole, and the next karvo sets
// the drive up so that its first start reaches the menu. (A partial set
// was kept as the player's by every later run, and every start failed.)
TEST_F(InstalledKarvo, AKillWhileTheStarterFilesGoInLeavesNoneOrAllAndTheNextStartReachesTheMenu) {
  const std::vector<std::string> starter = {"EXCLUDE", "LASTSG", "WORLDS", "DESC", "SAVES", "WORLD.WAR", "SAVES.WAR"};
  const fs::path kit = prefix() / "share" / "karvo" / "kit";
  ASSERT_TRUE(fs::is_directory(kit)) << kit;
  // Commands that make-drive runs through PATH, each logged when it touches
  // the starter files' staging and killed with its whole group (karvo
  // included) at the chosen one: before it runs, or for a copy, after half
  // of the file is written.
  const fs::path wrappers = tmp_ / "wrappers";
  const fs::path log = tmp_ / "log";
  fs::create_directories(wrappers);
  test_support::write_file(wrappers / "killing-command",
                           "#!/bin/bash\n"
                           "name=$(basename \"$0\")\n"
                           "PATH=${PATH#*:}\n"
                           "case \" $* \" in\n"
                           "  *.karvo-kit*)\n"
                           "    n=$(( $(cat \"$KILL_LOG/count\" 2>/dev/null || echo 0) + 1 ))\n"
                           "    echo $n > \"$KILL_LOG/count\"\n"
                           "    echo \"$name\" >> \"$KILL_LOG/commands\"\n"
                           "    if [ \"$n\" = \"$KILL_AT\" ]; then\n"
                           "      [ \"$KILL_HOW\" = cut ] && head -c $(( $(stat -c %s \"$1\") / 2 )) \"$1\" > \"$2\"\n"
                           "      kill -KILL 0\n"
                           "    fi;;\n"
                           "esac\n"
                           "exec \"$name\" \"$@\"\n");
  fs::permissions(wrappers / "killing-command", fs::perms::owner_all);
  for (const char* command : {"cp", "mv", "rm", "mkdir", "rmdir", "sync"})
    fs::create_symlink("killing-command", wrappers / command);
  const auto killed_at = [&](const fs::path& drive, int at, const std::string& how) {
    fs::remove_all(log);
    fs::create_directories(log);
    return karvo({drive.string()}, "\r\r",
                 {{"PATH", wrappers.string() + ":" + std::getenv("PATH")},
                  {"KILL_LOG", log.string()},
                  {"KILL_AT", std::to_string(at)},
                  {"KILL_HOW", how}});
  };

  // The commands of an uncut layout.
  auto uncut = killed_at(tmp_ / "uncut", 0, "");
  ASSERT_EQ(uncut.exit_status, 0) << uncut.output << uncut.errors;
  std::vector<std::string> commands;
  {
    std::istringstream lines(test_support::read_file(log / "commands"));
    for (std::string line; std::getline(lines, line);) commands.push_back(line);
  }
  ASSERT_GE(commands.size(), starter.size()) << "the starter files are not copied by cp";

  int points = 0;
  for (std::size_t at = 1; at <= commands.size(); ++at) {
    // Of a run of the same command (a copy or a move of each file), the
    // first and the last: those between leave what they leave.
    if (at > 1 && at < commands.size() && commands[at - 2] == commands[at - 1] && commands[at] == commands[at - 1])
      continue;
    for (const std::string how : {"before", "cut"}) {
      if (how == "cut" && commands[at - 1] != "cp") continue;
      SCOPED_TRACE("killed " + how + " " + commands[at - 1] + " number " + std::to_string(at));
      const fs::path drive = tmp_ / ("drive" + std::to_string(++points));
      auto killed = killed_at(drive, static_cast<int>(at), how);
      ASSERT_NE(killed.exit_status, 0) << killed.output << killed.errors;

      // None or all, whole: in KARVO, or in the folder that stands ready
      // to be moved in, from which the next run takes them.
      std::size_t present = 0;
      for (const auto& name : starter) {
        fs::path file = drive / "KARVO" / name;
        if (!fs::exists(file)) file = drive / ".karvo-kit-ready" / name;
        if (!fs::exists(file)) continue;
        ++present;
        EXPECT_EQ(test_support::read_file(file), test_support::read_file(kit / name)) << name;
      }
      EXPECT_TRUE(present == 0 || present == starter.size()) << present << " of the starter files are left";

      auto next = karvo({drive.string()}, "\r\r");
      ASSERT_EQ(next.exit_status, 0) << next.output << next.errors;
      for (const char* left : {".karvo-kit-new", ".karvo-kit-ready"})
        EXPECT_FALSE(fs::exists(drive / left)) << left;
      auto start = karvo({drive.string()}, "Q");
      ASSERT_EQ(start.exit_status, 0) << start.output << start.errors;
      EXPECT_NE(start.output.find("Thank you for using KARVO!"), std::string::npos) << start.output;
    }
  }
}

TEST_F(InstalledKarvo, TheDosboxCDriveIsOffered) {
  const fs::path folder = tmp_ / "my dos";
  fs::create_directories(folder);
  const fs::path conf = home() / ".dosbox" / "dosbox-0.74-3.conf";
  test_support::write_file(conf, "[sdl]\nfullscreen=false\n\n[autoexec]\n# Lines in this section will be run at startup.\n"
                                 "mount c \"" + folder.string() + "\"\nc:\n");

  auto declined = karvo({}, "n\n");
  EXPECT_EQ(declined.exit_status, 1);
  EXPECT_NE(declined.output.find(folder.string()), std::string::npos) << declined.output;
  EXPECT_NE(declined.errors.find("karvo DRIVE"), std::string::npos) << declined.errors;
  EXPECT_TRUE(fs::is_empty(folder));

  auto accepted = karvo({}, "y\n\r");
  ASSERT_EQ(accepted.exit_status, 0) << accepted.output << accepted.errors;
  EXPECT_TRUE(fs::exists(folder / "KARVO" / "KARVO.BAT"));
  EXPECT_EQ(test_support::read_file(remembered()), "drive=" + fs::canonical(folder).string() + "\n");
}

TEST_F(InstalledKarvo, ShellOpensThePromptInTheMenuDirectory) {
  const fs::path drive = tmp_ / "dos";
  set_up(drive);
  auto shell = karvo({"--shell"}, "echo typed at the prompt\rexit\r");
  ASSERT_EQ(shell.exit_status, 0) << shell.output << shell.errors;
  EXPECT_NE(shell.output.find("C:\\KARVO>"), std::string::npos) << shell.output;
  EXPECT_NE(shell.output.find("typed at the prompt"), std::string::npos) << shell.output;
}

TEST_F(InstalledKarvo, ExitStatusesAndMessages) {
  test_support::write_file(tmp_ / "a-file", "not a folder");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string remembered;  // the settings file's text; empty: none
    int status;
    std::string said;  // on standard output for 0, on standard error otherwise
  };
  const Case cases[] = {
      {"help", {"--help"}, "", 0, "Usage: karvo [DRIVE]"},
      {"help names the commands", {"--help"}, "", 0, "       karvo add FILE...\n       karvo list\n"},
      {"version", {"--version"}, "", 0, std::string("karvo ") + KARVO_VERSION + "\n"},
      {"unknown option", {"--fresh"}, "", 2, "unknown option --fresh"},
      {"two drives", {"one", "two"}, "", 2, "one drive folder at most"},
      {"add without files", {"add"}, "", 2, "missing FILE...: karvo add FILE..."},
      {"list with more", {"list", "extra"}, "", 2, "karvo list takes nothing more (extra given)"},
      {"a command after an option", {"--shell", "list"}, "", 2, "list is a command and comes first"},
      {"no drive anywhere", {}, "", 1, "karvo DRIVE"},
      {"remembered drive gone", {}, "drive=" + (tmp_ / "gone").string() + "\n", 1, "is not there any more"},
      {"a file for a drive", {(tmp_ / "a-file").string()}, "", 1, "is a file, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(remembered());
    if (!c.remembered.empty()) test_support::write_file(remembered(), c.remembered);
    auto result = karvo(c.arguments);
    EXPECT_EQ(result.exit_status, c.status) << result.output << result.errors;
    const std::string& said = c.status == 0 ? result.output : result.errors;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(tmp_ / "gone"));  // a remembered drive is never made anew
}

TEST_F(InstalledKarvo, DebianPackageHoldsTheInstalledFiles) {
  if (!fs::exists("/usr/bin/dpkg-deb") || !fs::exists("/usr/bin/dpkg-shlibdeps"))
    GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps (dpkg-dev) is missing";
  const fs::path out = tmp_ / "package";
  test_support::RunOptions options;
  options.working_directory = tmp_.path();
  options.timeout_seconds = 240;
  auto made = test_support::run(
      KARVO_CPACK_COMMAND,
      {"--config", (test_support::bin_dir().parent_path() / "CPackConfig.cmake").string(), "-G", "DEB", "-B",
       out.string()},
      options);
  ASSERT_EQ(made.exit_status, 0) << made.output << made.errors;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << made.output;

  auto listing = test_support::run("/usr/bin/dpkg-deb", {"-c", deb.string()}).output;
  // A games package: its command in /usr/games.
  for (const char* file : {"./usr/games/karvo", "./usr/libexec/karvo/make-drive", "./usr/libexec/karvo/command",
                           "./usr/libexec/karvo/pkzip", "./usr/libexec/karvo/pkunzip", "./usr/libexec/karvo/sort",
                           "./usr/libexec/karvo/zzt", "./usr/libexec/karvo/karvoexe", "./usr/libexec/karvo/karvoset",
                           "./usr/libexec/karvo/quintel", "./usr/libexec/karvo/brandove",
                           "./usr/libexec/karvo/tormeld", "./usr/share/karvo/kit/WORLD.WAR",
                           "./usr/share/karvo/kit/SAVES.WAR", "./usr/share/karvo/kit/EXCLUDE",
                           "./usr/share/man/man1/karvo.1.gz", "./usr/share/doc/karvo/copyright",
                           "./usr/share/doc/karvo/README.md", "./usr/share/doc/karvo/changelog.gz"}) {
    EXPECT_NE(listing.find(std::string(file) + "\n"), std::string::npos) << file << "\n" << listing;
  }
  EXPECT_EQ(listing.find("./usr/share/man/man1/karvo.1\n"), std::string::npos) << "an uncompressed manual page";
  auto fields =
      test_support::run("/usr/bin/dpkg-deb", {"-f", deb.string(), "Package", "Depends", "Recommends", "Maintainer"})
          .output;
  EXPECT_NE(fields.find("Package: karvo"), std::string::npos) << fields;
  EXPECT_EQ(fields.find("libzip"), std::string::npos) << fields;  // the archiver links no libzip
  EXPECT_NE(fields.find("Recommends: dosbox"), std::string::npos) << fields;
  EXPECT_EQ(listing.find("./usr/bin/"), std::string::npos) << listing;
  EXPECT_EQ(fields.find("bash"), std::string::npos) << "bash is essential: no dependency on it\n" << fields;
  // Debian's form, a name and the address in angle brackets: the contact
  // the menu's error report gives.
  EXPECT_NE(fields.find("Maintainer: " KARVO_MAINTAINER_NAME " <" KARVO_MAINTAINER_CONTACT ">\n"), std::string::npos)
      << fields;

  // What the package holds, unpacked: the manual page compressed and whole,
  // a copyright file in Debian's form, and a README for the installed
  // command, without the source tree's scripts and build recipe.
  const fs::path unpacked = tmp_ / "unpacked";
  ASSERT_EQ(test_support::run("/usr/bin/dpkg-deb", {"-x", deb.string(), unpacked.string()}).exit_status, 0);
  const std::string manual = test_support::run("/bin/gzip", {"-dc", (unpacked / "usr/share/man/man1/karvo.1.gz").string()}).output;
  EXPECT_EQ(manual, test_support::read_file(test_support::source_dir() / "launcher" / "karvo.1"));
  const std::string copyright = test_support::read_file(unpacked / "usr/share/doc/karvo/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos) << copyright;
  const std::string readme = test_support::read_file(unpacked / "usr/share/doc/karvo/README.md");
  for (const char* source_only : {"scripts/", "cmake ", "source tree only", "build-install"})
    EXPECT_EQ(readme.find(source_only), std::string::npos) << source_only << "\n" << readme;
  for (const char* kept : {"# Karvo", "## Using the menu", "    karvo ~/dos", "karvo add", "karvo list"})
    EXPECT_NE(readme.find(kept), std::string::npos) << kept << "\n" << readme;
  // The changelog in Debian's form, signed by the package's maintainer.
  const std::string changelog =
      test_support::run("/bin/gzip", {"-dc", (unpacked / "usr/share/doc/karvo/changelog.gz").string()}).output;
  EXPECT_EQ(changelog.rfind("karvo (", 0), 0u) << changelog;
  EXPECT_NE(changelog.find("\n -- " KARVO_MAINTAINER_NAME " <" KARVO_MAINTAINER_CONTACT ">  "), std::string::npos)
      << changelog;
}


namespace more {

// Every file and folder of a drive with its bytes, its mode and the time it
// was last written.
std::map<std::string, std::string> snapshot(const fs::path& drive) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    struct stat facts {};
    ::lstat(entry.path().c_str(), &facts);
    files[fs::relative(entry.path(), drive).string()] =
        (entry.is_regular_file() ? test_support::read_file(entry.path()) : "<folder>") + " mode " +
        std::to_string(facts.st_mode) + " written " + std::to_string(facts.st_mtim.tv_sec) + "." +
        std::to_string(facts.st_mtim.tv_nsec);
  }
  return files;
}

// The drive's lock held as a program of another window holds it.
class OtherWindow {
 public:
  explicit OtherWindow(const fs::path& menu) : fd_(::open((menu / "INUSE").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherWindow() { ::close(fd_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;

 private:
  int fd_;
};

const std::string in_use = "This drive is in use by another Karvo program in another window.\n"
                           "Nothing was changed. Finish there first, then start this one again.\n";

// A port of the game that runs natively, as the player's ZZT.EXE: it notes
// each time it is played.
const std::string native_game = "#!/bin/sh\necho played >> PLAYED.LOG\n";

TEST_F(InstalledKarvo, ThePlayersOwnGameProgramIsKeptAndPlayedAndKarvosOwnAreUpdated) {
  const fs::path drive = tmp_ / "dos";
  const fs::path game = drive / "ZZT" / "ZZT.EXE";
  test_support::write_file(game, native_game);
  fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);
  auto first = karvo({drive.string()}, "\r");
  ASSERT_EQ(first.exit_status, 0) << first.output << first.errors;
  EXPECT_NE(first.output.find("make-drive: keeping the player's own program " + game.string()), std::string::npos)
      << first.output;
  EXPECT_EQ(test_support::read_file(game), native_game);

  // A stand-in of Karvo's that an older installation laid there is brought
  // up to date; the player's program is not.
  const fs::path sort = drive / "DOS" / "SORT.EXE";
  const std::string installed_sort = test_support::read_file(sort);
  test_support::write_file(sort, installed_sort + "older");
  // WELCOME played (ENTER), then the menu again, and Q.
  auto played = karvo({}, "\rQ");
  ASSERT_EQ(played.exit_status, 0) << played.output << played.errors;
  EXPECT_EQ(test_support::read_file(game), native_game);
  EXPECT_EQ(test_support::read_file(drive / "ZZT" / "PLAYED.LOG"), "played\n");
  EXPECT_EQ(test_support::read_file(sort), installed_sort);

  auto named = karvo({drive.string()}, "Q");
  ASSERT_EQ(named.exit_status, 0) << named.output << named.errors;
  EXPECT_EQ(test_support::read_file(game), native_game);
}

// Every way a second window starts karvo on a drive held in another: it
// says the drive is in use, ends with the broken-off status, and leaves
// every byte and time stamp of the drive (and the remembered drive) as
// they were, even where it would otherwise update a program of Karvo's.
// The readers still work.
TEST_F(InstalledKarvo, ASecondWindowChangesNothingOnTheDrive) {
  const fs::path drive = tmp_ / "dos";
  const fs::path game = drive / "ZZT" / "ZZT.EXE";
  test_support::write_file(game, native_game);
  fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);
  set_up(drive);
  const fs::path sort = drive / "DOS" / "SORT.EXE";
  test_support::write_file(sort, test_support::read_file(sort) + "older");
  const fs::path world = tmp_ / "town.zzt";
  test_support::write_file(world, world_format::make_world({"TOWN", {"Town square"}, false}));
  const std::string settings = test_support::read_file(remembered());

  OtherWindow other(drive / "KARVO");
  const std::vector<std::vector<std::string>> starts = {
      {}, {drive.string()}, {"--shell"}, {"--shell", drive.string()}, {"add", world.string()}};
  for (const auto& arguments : starts) {
    SCOPED_TRACE(arguments.empty() ? "karvo" : "karvo " + arguments.front());
    const auto before = snapshot(drive);
    auto refused = karvo(arguments, "\r\r\rQ\rexit\r");
    EXPECT_EQ(refused.exit_status, 130) << refused.output << refused.errors;
    EXPECT_EQ(refused.errors, in_use);
    EXPECT_TRUE(snapshot(drive) == before) << "the drive was changed";
    EXPECT_EQ(test_support::read_file(remembered()), settings);
  }
  EXPECT_EQ(test_support::read_file(game), native_game);
  auto listed = karvo({"list"});
  EXPECT_EQ(listed.exit_status, 0) << listed.errors;
  EXPECT_NE(listed.output.find("WELCOME"), std::string::npos) << listed.output;
  EXPECT_EQ(karvo({"show", "WELCOME", "--color=never"}).exit_status, 0);
}

// A mistyped command is named as such however it was typed: with the
// words that follow it (not taken for two drive folders) and in capitals.
TEST_F(InstalledKarvo, AMistypedCommandIsNamedWithItsWordsAndInCapitals) {
  struct Case {
    std::vector<std::string> arguments;
    const char* first_line;
  };
  const Case cases[] = {
      {{"sho", "TOWN"}, "karvo: no command sho (did you mean show?)\n"},
      {{"ADD", "town.zzt"}, "karvo: no command ADD (did you mean add?)\n"},
      {{"Lsit"}, "karvo: no command Lsit (did you mean list?)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    auto typo = karvo(c.arguments, "\r\r");
    EXPECT_EQ(typo.exit_status, 2);
    EXPECT_EQ(typo.errors.rfind(std::string(c.first_line) + "Usage: karvo [DRIVE]\n", 0), 0u) << typo.errors;
    EXPECT_EQ(typo.output, "");
    for (const auto& word : c.arguments) EXPECT_FALSE(fs::exists(tmp_ / word));
    EXPECT_FALSE(fs::exists(remembered()));
  }
}

// A mistyped command is no new drive; a new drive is made only after a
// yes, and the remembered drive changes only once one is set up.
TEST_F(InstalledKarvo, ATypoIsNotANewDrive) {
  auto typo = karvo({"lsit"}, "\r\r");
  EXPECT_EQ(typo.exit_status, 2);
  EXPECT_EQ(typo.errors.rfind("karvo: no command lsit (did you mean list?)\nUsage: karvo [DRIVE]\n", 0), 0u)
      << typo.errors;
  EXPECT_EQ(typo.output, "");
  EXPECT_FALSE(fs::exists(tmp_ / "lsit"));
  EXPECT_FALSE(fs::exists(remembered()));

  fs::create_directories(tmp_ / "empty");
  for (const char* answer : {"n\n", "no\n", ""}) {
    for (const char* folder : {"fresh", "empty"}) {
      SCOPED_TRACE(std::string(folder) + " answered " + answer);
      auto declined = karvo({(tmp_ / folder).string()}, answer);
      EXPECT_EQ(declined.exit_status, 1) << declined.output << declined.errors;
      EXPECT_NE(declined.output.find(new_drive_question), std::string::npos) << declined.output;
      EXPECT_NE(declined.errors.find("nothing was made"), std::string::npos) << declined.errors;
      EXPECT_FALSE(fs::exists(tmp_ / "fresh"));
      EXPECT_TRUE(fs::is_empty(tmp_ / "empty"));
      EXPECT_FALSE(fs::exists(remembered()));
    }
  }

  const fs::path first = tmp_ / "dos";
  set_up(first);
  const fs::path second = tmp_ / "other";
  // Laid out, but the setup broken off (no answers to its questions):
  // the first drive stays the remembered one.
  auto unfinished = karvo({second.string()}, "\rn\r");
  EXPECT_EQ(unfinished.exit_status, 1) << unfinished.output << unfinished.errors;
  EXPECT_EQ(test_support::read_file(remembered()), "drive=" + fs::canonical(first).string() + "\n");
  auto finished = karvo({second.string()}, "\r");
  ASSERT_EQ(finished.exit_status, 0) << finished.output << finished.errors;
  EXPECT_NE(finished.output.find("Karvo is set up on " + fs::canonical(second).string() +
                                 ". Type karvo to start the menu there (it started on " +
                                 fs::canonical(first).string() + " until now).\n"),
            std::string::npos)
      << finished.output;
  EXPECT_EQ(test_support::read_file(remembered()), "drive=" + fs::canonical(second).string() + "\n");
}

}  // namespace more

}  // namespace
