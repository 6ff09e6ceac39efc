// Two windows on one drive: while a program of the suite works on the menu
// directory in one window, or a game launched from it is being played,
// every program started in another window refuses at once and changes
// nothing; the window's own batch cycle (menu, game, menu) never refuses
// itself; and a window that is killed leaves nothing held.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "tests/scenarios/scenario_drive.h"
#include "tests/scenarios/window.h"

namespace scenarios {
namespace {

constexpr const char* in_use = "This drive is in use by another Karvo program in another window.";
constexpr const char* help_line = "ENTER-Play,Q-Quit,T-Change title,Numpad 8,2:Move 9,3:Page change";
// The game stand-in playing FOREST, waiting for a key.
constexpr const char* game_screen = "World:       FOREST";

// Every file of the drive with its bytes, and every folder, each with the
// time it was last written (a folder's changes with every entry made or
// removed in it).
std::map<std::string, std::string> drive_bytes(const Drive& drive) {
  std::map<std::string, std::string> bytes;
  for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
    const std::string name = fs::relative(entry.path(), drive.root()).string();
    struct stat facts {};
    ::lstat(entry.path().c_str(), &facts);
    const std::string written = " written " + std::to_string(facts.st_mtim.tv_sec) + "." +
                                std::to_string(facts.st_mtim.tv_nsec) + " mode " + std::to_string(facts.st_mode);
    bytes[name] = (entry.is_regular_file() ? test_support::read_file(entry.path()) : "<folder>") + written;
  }
  return bytes;
}

// The names whose bytes differ between two looks at the drive.
std::string changed(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    if (was == before.end()) names += name + " (new) ";
    else if (was->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : before) {
    if (!after.count(name)) names += name + " (gone) ";
  }
  return names;
}

// The first start: the drive's new worlds and saved game indexed and packed.
void index_the_drive(const Drive& drive) {
  const auto first = drive.run_karvo("  Q");
  ASSERT_EQ(first.exit_status, 0) << first.output << first.errors;
}

// What a second window starts, and keys that would change the drive if it
// went on: a new world indexed, a saved game or a world taken out, a name
// written into a saved game, another configuration.
struct SecondProgram {
  const char* command;
  const char* keys;
};
const SecondProgram second_programs[] = {
    {"karvo", "  Q"},
    {"quintel", "1\rYES\r   "},
    {"brandove", "CAVES\r   "},
    {"tormeld", "C:\\ZZT\\MINE1.SAV\rOTHER\r"},
    {"karvoset", "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rNONE\r"},
};

// Runs `second` in the menu directory through the drive's shell, as typed
// at the prompt of another window, and checks that it refused and left
// every byte of the drive as it was.
void expect_refusal(const Drive& drive, const SecondProgram& second) {
  SCOPED_TRACE(std::string("second window: ") + second.command);
  const auto before = drive_bytes(drive);
  const auto run = drive.run(drive.root() / "COMMAND.COM", {"/C", second.command}, second.keys, drive.menu());
  ASSERT_FALSE(run.screens.empty()) << run.result.output << run.result.errors;
  std::string screen;
  for (const auto& row : run.final_screen().text) screen += row + "\n";
  EXPECT_NE(screen.find(in_use), std::string::npos) << screen;
  EXPECT_EQ(changed(before, drive_bytes(drive)), "");
  // The batch job ends with the refusal: karvo.bat does not go on with the
  // other window's cont.bat (whose game would show the last screen).
  EXPECT_EQ(run.result.output.find("not exited properly"), std::string::npos) << run.result.output;
}

TEST(DriveInUse, EveryProgramOfASecondWindowRefusesWhileTheMenuOrAUtilityRuns) {
  Drive drive;
  index_the_drive(drive);
  {
    Window menu(drive.root(), drive.root() / "COMMAND.COM", {"/C", "karvo"}, drive.menu());
    ASSERT_TRUE(menu.wait_for_screen(help_line)) << menu.last_screen();
    // A new world, which a second menu would index.
    test_support::write_file(drive.zzt() / "TOWN.ZZT", read_entry(drive.zzt(), "MINE.ZZT"));
    for (const auto& second : second_programs) expect_refusal(drive, second);
    menu.type("Q");
    const auto end = menu.finish();
    EXPECT_EQ(end.exit_status, 0) << end.output << end.errors;
    EXPECT_NE(end.output.find("Thank you for using KARVO!"), std::string::npos) << end.output;
  }
  {
    Window remover(drive.root(), drive.root() / "COMMAND.COM", {"/C", "quintel"}, drive.menu());
    ASSERT_TRUE(remover.wait_for_screen("You cannot remove savegame 0.")) << remover.last_screen();
    expect_refusal(drive, second_programs[0]);
    expect_refusal(drive, second_programs[2]);
    remover.type("\r");  // the list of worlds: nothing removed
    EXPECT_EQ(remover.finish().exit_status, 0);
  }
  // Both windows are closed: the drive is free again.
  const auto after = drive.run_karvo("  Q");
  EXPECT_EQ(after.exit_status, 0) << after.output << after.errors;
  EXPECT_EQ(after.output.find(in_use), std::string::npos);
  EXPECT_NE(read_entry(drive.menu(), "WORLDS").find("TOWN"), std::string::npos);
}

// How a player starts the cycle in the first window: COMMAND.COM /C karvo
// (what the karvo command does), or KARVO typed at the prompt of
// karvo --shell.
struct CycleStart {
  const char* name;
  std::vector<std::string> arguments;
  const char* first_keys;
};

void PrintTo(const CycleStart& start, std::ostream* out) { *out << start.name; }

class CycleInOneWindow : public testing::TestWithParam<CycleStart> {};

TEST_P(CycleInOneWindow, RunsMenuGameMenuWhileASecondWindowIsRefusedDuringTheGame) {
  Drive drive;
  index_the_drive(drive);
  Window first(drive.root(), drive.root() / "COMMAND.COM", GetParam().arguments, drive.menu());
  first.type(GetParam().first_keys);
  first.type("22\r");  // CASTLE, CAVES, FOREST: FOREST played
  ASSERT_TRUE(first.wait_for_screen(game_screen)) << first.last_screen();

  // FOREST and its saved game are out, in the game: a second menu's
  // clean-up would pack them away under the player's feet.
  for (const auto& second : second_programs) expect_refusal(drive, second);

  // The game ends; cont.bat starts karvo again in the same window, whose
  // menu cleans up and is reached.
  first.type("SNEWONE\rQ");
  ASSERT_TRUE(first.wait_for_screen("New saved games found!")) << first.last_screen();
  first.type(" ");
  ASSERT_TRUE(first.wait_for_screen(help_line)) << first.last_screen();
  first.type("Q");
  if (GetParam().arguments.empty()) first.type("EXIT\r");
  const auto end = first.finish();
  EXPECT_EQ(end.exit_status, 0) << end.output << end.errors;
  EXPECT_EQ(end.output.find(in_use), std::string::npos) << end.output;
  EXPECT_NE(end.output.find("Thank you for using KARVO!"), std::string::npos) << end.output;
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());
  EXPECT_EQ(read_entry(drive.menu(), "SAVES"),
            "WELCOME\r\nSG0000\r\nSAVED\r\nFOREST\r\nSG0001\r\nADVENT\r\nFOREST\r\nSG0002\r\nNEWONE\r\n");

  // The cycle has ended and let go: another window starts; the lock's file
  // goes with the last regular end.
  const auto after = drive.run_karvo("Q");
  EXPECT_EQ(after.exit_status, 0) << after.output << after.errors;
  EXPECT_TRUE(find_entry(drive.menu(), "INUSE").empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, CycleInOneWindow,
                         testing::Values(CycleStart{"karvo", {"/C", "karvo"}, ""},
                                         CycleStart{"prompt", {}, "KARVO\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window closed (its processes killed at once, as a closed terminal or a
// power cut ends them) holds nothing: in the menu, and in the game, when
// the menu program has already ended and only the shell it left its lock
// with keeps the drive for the window.
struct KilledWhere {
  const char* name;
  const char* keys;
  const char* screen;
};

void PrintTo(const KilledWhere& where, std::ostream* out) { *out << where.name; }

class KilledWindow : public testing::TestWithParam<KilledWhere> {};

TEST_P(KilledWindow, LeavesTheDriveFreeForTheNextWindow) {
  Drive drive;
  index_the_drive(drive);
  Window first(drive.root(), drive.root() / "COMMAND.COM", {"/C", "karvo"}, drive.menu());
  first.type(GetParam().keys);
  ASSERT_TRUE(first.wait_for_screen(GetParam().screen)) << first.last_screen();
  expect_refusal(drive, second_programs[0]);
  first.kill_all();

  // The next window's menu starts, cleans up what the killed one left out
  // and is reached.
  const auto next = drive.run(drive.root() / "COMMAND.COM", {"/C", "karvo"}, "Q", drive.menu());
  EXPECT_EQ(next.result.exit_status, 0) << next.result.output << next.result.errors;
  ASSERT_FALSE(next.screens.empty());
  bool reached_menu = false;
  for (const auto& row : next.final_screen().text) reached_menu |= row.find("Exit condition:Quitted") != std::string::npos;
  EXPECT_TRUE(reached_menu);
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());
  EXPECT_TRUE(find_entry(drive.zzt(), "FOREST.ZZT").empty());
  // The file the kill left was locked anew, and removed at this run's end.
  EXPECT_TRUE(find_entry(drive.menu(), "INUSE").empty());
}

INSTANTIATE_TEST_SUITE_P(Where, KilledWindow,
                         testing::Values(KilledWhere{"in_the_menu", "", help_line},
                                         KilledWhere{"in_the_game", "22\r", game_screen}),
                         [](const auto& info) { return std::string(info.param.name); });

// A menu killed while the shell that ran it lives on (the DOS prompt of
// karvo --shell): its lock, also the one the shell kept for the cycle
// after a launch, goes with it, and the prompt goes on.
TEST(KilledMenu, LeavesTheDriveFreeWhileItsShellLivesOn) {
  Drive drive;
  index_the_drive(drive);
  Window first(drive.root(), drive.root() / "COMMAND.COM", {}, drive.menu());
  first.type("KARVO\r22\r");
  ASSERT_TRUE(first.wait_for_screen(game_screen)) << first.last_screen();
  first.type("Q");  // the game ends: the cycle's second menu took over the lock the shell kept
  ASSERT_TRUE(first.wait_for_screen(help_line)) << first.last_screen();
  // The shell's one child is the menu.
  const std::string children = test_support::read_file("/proc/" + std::to_string(first.pid()) + "/task/" +
                                                       std::to_string(first.pid()) + "/children");
  const pid_t menu = static_cast<pid_t>(std::stol(children));
  ASSERT_EQ(::kill(menu, SIGKILL), 0);
  // karvo.bat goes on with the guard cont.bat, and the prompt comes back.
  ASSERT_TRUE(first.wait_for_output_end("C:\\KARVO>"));

  const auto next = drive.run(drive.root() / "COMMAND.COM", {"/C", "karvo"}, "Q", drive.menu());
  ASSERT_FALSE(next.screens.empty()) << next.result.output << next.result.errors;
  std::string screen;
  for (const auto& row : next.final_screen().text) screen += row + "\n";
  EXPECT_EQ(screen.find(in_use), std::string::npos) << screen;
  EXPECT_NE(screen.find("Exit condition:Quitted"), std::string::npos) << screen;
  first.type("EXIT\r");
  EXPECT_EQ(first.finish().exit_status, 0);
}

// What a refused second window shows: the one line about the lock file.
std::string refused_screen(const Drive& drive) {
  const auto run = drive.run(drive.root() / "COMMAND.COM", {"/C", "karvo"}, "  Q", drive.menu(), {}, 20);
  std::string screen;
  if (!run.screens.empty()) {
    for (const auto& row : run.final_screen().text) screen += row + "\n";
  }
  EXPECT_EQ(run.result.exit_status, 130) << run.result.output << run.result.errors << screen;
  return screen;
}

// Something else in the place of INUSE is not taken for the lock, nor
// waited on: the program refuses at once, naming it, and changes nothing.
TEST(LockFile, ThatIsNotAPlainFileIsRefusedAndNothingChanges) {
  Drive drive;
  index_the_drive(drive);
  const fs::path lock = drive.menu() / "INUSE";
  struct OddLockFile {
    const char* why;
    std::function<void()> make;
  };
  const OddLockFile odd_files[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"a symbolic link", [&] { fs::create_symlink(drive.menu() / "WORLDS", lock); }},
      {"a directory", [&] { fs::create_directory(lock); }},
  };
  for (const auto& odd : odd_files) {
    SCOPED_TRACE(odd.why);
    odd.make();
    const auto before = drive_bytes(drive);
    const std::string screen = refused_screen(drive);
    EXPECT_NE(screen.find("C:\\KARVO\\INUSE is not this drive's own lock file (" + std::string(odd.why) +
                          "); remove it."),
              std::string::npos)
        << screen;
    EXPECT_EQ(changed(before, drive_bytes(drive)), "");
    fs::remove(lock);
  }
  // Once it is removed, the drive is the player's again.
  const auto after = drive.run_karvo("  Q");
  EXPECT_EQ(after.exit_status, 0) << after.output << after.errors;
}

// Another user of the machine (nobody, through setpriv) who can reach the
// menu directory. Only root can start a program as another user.
constexpr const char* setpriv = "/usr/bin/setpriv";

std::string why_no_second_user() {
  if (::geteuid() != 0) return "running a program as another user needs root";
  if (!fs::exists(setpriv)) return "setpriv is not installed";
  return "";
}

std::vector<std::string> as_nobody(std::vector<std::string> command) {
  std::vector<std::string> arguments{"--reuid=nobody", "--regid=65534", "--clear-groups", "--"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

// Waits until `file` is there (a squatter's sign that it is in place).
bool wait_for_file(const fs::path& file) {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (fs::exists(file)) return true;
    ::usleep(20'000);
  }
  return false;
}

TEST(SecondUser, CannotTakeTheLockNorSquatOnIt) {
  if (const std::string why = why_no_second_user(); !why.empty()) GTEST_SKIP() << why;
  Drive drive;
  index_the_drive(drive);
  const fs::path lock = drive.menu() / "INUSE";
  {
    // A closed window leaves its lock file: the drive's user's alone.
    Window first(drive.root(), drive.root() / "COMMAND.COM", {"/C", "karvo"}, drive.menu());
    ASSERT_TRUE(first.wait_for_screen(help_line)) << first.last_screen();
    first.kill_all();
  }
  ASSERT_TRUE(fs::exists(lock));
  EXPECT_EQ(fs::status(lock).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  const auto taken = test_support::run(setpriv, as_nobody({"flock", "--nonblock", lock.string(), "true"}));
  EXPECT_NE(taken.exit_status, 0) << "nobody locked the drive's lock file";
  const auto next = drive.run_karvo("Q");
  EXPECT_EQ(next.exit_status, 0) << next.output << next.errors;

  // In a menu directory that others may write (a shared folder), nobody
  // makes a lock file of their own and holds it: it is refused, not
  // taken for the drive's being in use, and nothing changes.
  fs::permissions(drive.menu(), fs::perms::all);
  test_support::TempDir shared;
  fs::permissions(shared.path(), fs::perms::all);
  const fs::path in_place = shared / "squatting";
  Window squatter(drive.root(), setpriv,
                  as_nobody({"flock", "--nonblock", lock.string(), "sh", "-c",
                             "touch " + in_place.string() + "; exec sleep 60"}),
                  shared.path());
  ASSERT_TRUE(wait_for_file(in_place));
  const auto before = drive_bytes(drive);
  const std::string screen = refused_screen(drive);
  EXPECT_NE(screen.find("C:\\KARVO\\INUSE is not this drive's own lock file (owned by nobody); remove it."),
            std::string::npos)
      << screen;
  EXPECT_EQ(changed(before, drive_bytes(drive)), "");
  squatter.kill_all();
  fs::permissions(drive.menu(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
}

// Another user who starts karvo on the drive while its user plays there
// cannot open the lock file: they are told whose drive it is, not to
// remove the file (which would let a second window in beside the first).
TEST(SecondUser, WhoCannotOpenTheLockIsNotToldToRemoveIt) {
  if (const std::string why = why_no_second_user(); !why.empty()) GTEST_SKIP() << why;
  Drive drive;
  index_the_drive(drive);
  Window first(drive.root(), drive.root() / "COMMAND.COM", {"/C", "karvo"}, drive.menu());
  ASSERT_TRUE(first.wait_for_screen(help_line)) << first.last_screen();
  const auto before = drive_bytes(drive);
  test_support::RunOptions options;
  options.environment = {{"KARVO_DRIVE_C", drive.root().string()}, {"KARVO_CONSOLE", "headless"}};
  test_support::TempDir shared;
  fs::permissions(shared.path(), fs::perms::all);
  const fs::path screen_log = shared / "screen.log";
  options.environment["KARVO_SCREEN_LOG"] = screen_log.string();
  options.unset = {"COMSPEC", "KARVO_COMMAND_TAIL", "KARVO_SCREEN_STATE", "KARVO_SCREEN_STATE_STREAMS"};
  options.working_directory = drive.menu();
  options.input = "  Q";
  const auto other =
      test_support::run(setpriv, as_nobody({(drive.root() / "COMMAND.COM").string(), "/C", "karvo"}), options);
  EXPECT_EQ(other.exit_status, 130) << other.output << other.errors;
  std::string screen;
  const auto screens = fs::exists(screen_log) ? test_support::read_screen_log(screen_log)
                                               : std::vector<test_support::ScreenSnapshot>{};
  if (!screens.empty()) {
    for (const auto& row : screens.back().text) screen += row;  // a long line goes on in the next row
  }
  EXPECT_EQ(screen.find("remove it"), std::string::npos) << screen;
  EXPECT_NE(screen.find("C:\\KARVO\\INUSE cannot be opened: Permission denied. This drive is root's: "
                              "start Karvo on it as root."),
            std::string::npos)
      << screen;
  EXPECT_EQ(changed(before, drive_bytes(drive)), "");
  first.type("Q");
  EXPECT_EQ(first.finish().exit_status, 0);
}

// The lock was once handed from a launch to the next menu over a local
// socket whose name anyone could work out from the menu directory; a
// second user who took that name first made the launch drop the lock for
// the whole game. Nothing of the hand-over has a name now: with nobody
// listening there, the game still holds the drive.
TEST(SecondUser, CannotAnswerForTheLockOfAGameBeingPlayed) {
  if (const std::string why = why_no_second_user(); !why.empty()) GTEST_SKIP() << why;
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  Drive drive;
  index_the_drive(drive);
  struct stat menu {};
  ASSERT_EQ(::stat(drive.menu().c_str(), &menu), 0);
  char name[96];
  std::snprintf(name, sizeof name, "karvo-hold/%llx/%llx", static_cast<unsigned long long>(menu.st_dev),
                static_cast<unsigned long long>(menu.st_ino));
  test_support::TempDir shared;
  fs::permissions(shared.path(), fs::perms::all);
  const fs::path in_place = shared / "listening";
  // Answers every asker "given", with a descriptor of its own.
  const char* listener =
      "import os, socket, sys\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)\n"
      "s.bind(b'\\0' + sys.argv[1].encode())\n"
      "s.listen(8)\n"
      "open(sys.argv[2], 'w').close()\n"
      "while True:\n"
      "    c, _ = s.accept()\n"
      "    try:\n"
      "        c.recv(4096)\n"
      "        socket.send_fds(c, [b'Y'], [os.open('/dev/null', os.O_RDONLY)])\n"
      "    except OSError:\n"
      "        pass\n"
      "    c.close()\n";
  Window squatter(drive.root(), setpriv, as_nobody({"/usr/bin/python3", "-c", listener, name, in_place.string()}),
                  shared.path());
  ASSERT_TRUE(wait_for_file(in_place));

  Window first(drive.root(), drive.root() / "COMMAND.COM", {"/C", "karvo"}, drive.menu());
  first.type("22\r");
  ASSERT_TRUE(first.wait_for_screen(game_screen)) << first.last_screen();
  for (const auto& second : second_programs) expect_refusal(drive, second);
  first.type("Q");
  ASSERT_TRUE(first.wait_for_screen(help_line)) << first.last_screen();
  first.type("Q");
  EXPECT_EQ(first.finish().exit_status, 0);
  squatter.kill_all();
}

}  // namespace
}  // namespace scenarios
