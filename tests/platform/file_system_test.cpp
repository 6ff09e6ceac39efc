// DOS paths on host folders: lookup without regard to case, 8.3 names,
// current directories per drive, and the error codes callers rely on.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/child_process.h"
#include "platform/run_time_error.h"
#include "tests/support/error_of.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileSystem;
using platform::RunTimeError;
using test_support::error_of;
using test_support::write_file;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = tmp.path() / "c";
    d = tmp.path() / "d";
    write_file(c / "KARVO" / "worlds", "x");
    write_file(c / "KARVO" / "Desc", "x");
    write_file(c / "ZZT" / "town.zzt", "x");
    // Several host names for one DOS name.
    write_file(c / "DUP" / "readme.txt", "lower");
    write_file(c / "DUP" / "README.TXT", "capitals");
    write_file(c / "DUP" / "ReadMe.txt", "mixed");
    write_file(c / "DUP" / "abc", "lower");
    write_file(c / "DUP" / "Abc", "mixed");
    // Names DOS cannot have.
    write_file(c / "DUP" / "long file name.txt", "x");
    write_file(c / "DUP" / "toolongname.txt", "x");
    fs::create_directories(d / "GAMES");
  }
  FileSystem make() { return FileSystem({{'C', c}, {'D', d}}, 'C'); }

  test_support::TempDir tmp;
  fs::path c, d;
};

TEST_F(FileSystemTest, ResolvesExistingPathsWithoutRegardToCase) {
  struct Case {
    const char* dos;
    const char* host;  // relative to the temp folder, or null for an error
    int code;
  };
  const Case cases[] = {
      {"C:\\KARVO\\WORLDS", "c/KARVO/worlds", 0},             // capitals find a lower-case name
      {"c:/karvo/worlds", "c/KARVO/worlds", 0},               // forward slashes, small drive letter
      {"\\karvo\\desc", "c/KARVO/Desc", 0},                   // current drive, mixed-case host name
      {"KARVO\\..\\ZZT\\.\\TOWN.ZZT", "c/ZZT/town.zzt", 0},   // "." and ".."
      {"..\\..\\KARVO\\WORLDS", "c/KARVO/worlds", 0},         // ".." stops at the root
      {"C:\\KARVO\\\\WORLDS", "c/KARVO/worlds", 0},           // doubled separator
      {"D:GAMES", "d/GAMES", 0},                              // other drive, its current directory
      {"C:\\", "c", 0},                                       // the root
      {"C:\\DUP\\readme.txt", "c/DUP/README.TXT", 0},         // the name in capitals wins
      {"C:\\DUP\\ABC", "c/DUP/Abc", 0},                       // else the first in byte order
      {"C:\\DUP\\toolongname.txt", nullptr, 53},              // a long name is no DOS name
      {"C:\\DUP\\toolon~1.txt", "c/DUP/toolongname.txt", 0},  // its short name reaches it
      {"C:\\DUP\\LONGFI~1.TXT", "c/DUP/long file name.txt", 0},
      {"C:\\KARVO\\MISSING", nullptr, 53},                    // last component missing
      {"C:\\NODIR\\WORLDS", nullptr, 76},                     // directory on the way missing
      {"C:\\KARVO\\WORLDS\\X", nullptr, 76},                  // a file on the way
      {"E:\\X", nullptr, 76},                                 // drive not mapped
      {"", nullptr, 64},                                      // empty path
      {"C:\\A<B", nullptr, 64},                               // forbidden character
      {"1:\\X", nullptr, 64},                                 // no drive letter
  };
  FileSystem f = make();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dos);
    if (k.host) {
      EXPECT_EQ(f.resolve_existing(k.dos), tmp.path() / k.host);
    } else {
      EXPECT_EQ(error_of([&] { f.resolve_existing(k.dos); }), k.code);
    }
  }
  EXPECT_TRUE(f.exists("c:\\dup\\readme.txt"));
  EXPECT_TRUE(f.is_directory("\\karvo"));
  EXPECT_FALSE(f.is_directory("\\karvo\\worlds"));
  EXPECT_FALSE(f.exists("\\DUP\\LONG FILE NAME.TXT"));
}

TEST_F(FileSystemTest, CreatesNewNamesInCapitalsAndReusesExistingOnes) {
  struct Case {
    const char* dos;
    const char* host;
    int code;
  };
  const Case cases[] = {
      {"C:\\karvo\\newfile.txt", "c/KARVO/NEWFILE.TXT", 0},  // new name stored in capitals
      {"\\KARVO\\WORLDS", "c/KARVO/worlds", 0},              // an existing entry of any case is reused
      {"\\NODIR\\X", nullptr, 76},                           // directory missing
      {"\\KARVO\\WORLDS\\X", nullptr, 76},                   // a file is no directory
      {"\\KARVO\\waytoolong.txt", nullptr, 64},              // not 8.3
      {"\\KARVO\\A.TEXT", nullptr, 64},                      // extension too long
      {"\\KARVO\\A*B", nullptr, 64},                         // wildcard
      {"C:\\", nullptr, 64},                                 // no name at all
  };
  FileSystem f = make();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dos);
    if (k.host) {
      EXPECT_EQ(f.resolve_for_create(k.dos), tmp.path() / k.host);
    } else {
      EXPECT_EQ(error_of([&] { f.resolve_for_create(k.dos); }), k.code);
    }
  }
}

TEST_F(FileSystemTest, ChangesTheDirectoryOfOneDriveOnly) {
  FileSystem f = make();
  f.change_directory("karvo");
  EXPECT_EQ(f.current_directory(), "\\KARVO");
  EXPECT_EQ(f.resolve_existing("worlds"), c / "KARVO" / "worlds");
  EXPECT_EQ(f.host_working_directory(), c / "KARVO");

  f.change_directory("d:\\games");  // CD D:\GAMES never changes the current drive
  EXPECT_EQ(f.current_drive(), 'C');
  EXPECT_EQ(f.current_directory('D'), "\\GAMES");
  EXPECT_EQ(f.parse("D:X").to_string(), "D:\\GAMES\\X");

  EXPECT_EQ(error_of([&] { f.change_directory("\\NOPE"); }), 76);
  EXPECT_EQ(error_of([&] { f.change_directory("\\KARVO\\WORLDS"); }), 76);
  EXPECT_EQ(error_of([&] { f.set_current_drive('Q'); }), 76);
  EXPECT_EQ(f.current_directory(), "\\KARVO");  // failures change nothing

  f.set_current_drive('d');
  EXPECT_EQ(f.resolve_existing("."), d / "GAMES");
}

TEST_F(FileSystemTest, ListsDosNamesInOrderAndReportsTheRest) {
  fs::create_directories(c / "DUP" / "sub");
  FileSystem f = make();
  auto listing = f.list_directory("C:\\dup");
  std::vector<std::string> names;
  for (const auto& e : listing.entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"ABC", "LONGFI~1.TXT", "README.TXT", "SUB/", "TOOLON~1.TXT"}));
  // The losers of the case rule are reported.
  EXPECT_EQ(listing.skipped, (std::vector<std::string>{"ReadMe.txt", "abc", "readme.txt"}));
  EXPECT_EQ(error_of([&] { f.list_directory("\\NOPE"); }), 76);
  EXPECT_EQ(error_of([&] { f.list_directory("\\KARVO\\WORLDS"); }), 76);
}

TEST_F(FileSystemTest, RenamesAndRemoves) {
  struct Case {
    const char* from;
    const char* to;
    int code;
  };
  const Case cases[] = {
      {"\\KARVO\\WORLDS", "\\KARVO\\w2", 0},      // renamed, new name in capitals
      {"\\KARVO\\DESC", "\\ZZT\\DESC.OLD", 0},    // into another directory of the drive
      {"\\KARVO\\NOPE", "\\KARVO\\X", 53},        // source missing
      {"\\ZZT\\TOWN.ZZT", "\\ZZT\\W2", 0},
      {"\\ZZT\\W2", "\\KARVO\\W2", 58},           // target exists
      {"\\ZZT\\W2", "\\KARVO\\w2", 58},           // target exists in another case
      {"\\ZZT\\W2", "\\ZZT\\longername.zzt", 64}, // not 8.3
      {"\\ZZT\\W2", "\\NODIR\\X", 76},            // target directory missing
      {"\\ZZT\\W2", "D:\\X", 74},                 // across drives
  };
  FileSystem f = make();
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    EXPECT_EQ(error_of([&] { f.rename(k.from, k.to); }), k.code);
  }
  EXPECT_TRUE(fs::exists(c / "KARVO" / "W2"));
  EXPECT_TRUE(fs::exists(c / "ZZT" / "DESC.OLD"));
  EXPECT_TRUE(fs::exists(c / "ZZT" / "W2"));
  EXPECT_FALSE(fs::exists(c / "KARVO" / "worlds"));

  f.remove("\\zzt\\w2");
  EXPECT_FALSE(fs::exists(c / "ZZT" / "W2"));
  EXPECT_EQ(error_of([&] { f.remove("\\ZZT\\W2"); }), 53);
  EXPECT_EQ(error_of([&] { f.remove("\\NODIR\\W2"); }), 76);
}

TEST_F(FileSystemTest, PermissionDeniedInAReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write everywhere";
  fs::permissions(c / "KARVO", fs::perms::owner_read | fs::perms::owner_exec);
  FileSystem f = make();
  int code = error_of([&] { f.rename("\\KARVO\\WORLDS", "\\KARVO\\W2"); });
  fs::permissions(c / "KARVO", fs::perms::owner_all);
  EXPECT_EQ(code, 70);
}

TEST_F(FileSystemTest, LinksLeavingTheDriveAreRefusedAndTheirTargetsStayUntouched) {
  // Outside C:'s folder: a file elsewhere, a folder of drive D:, a missing
  // file (a dangling link would create it), and a directory.
  write_file(tmp.path() / "outside" / "out.zzt", "outside bytes");
  fs::create_symlink(tmp.path() / "outside" / "out.zzt", c / "ZZT" / "OUT.ZZT");
  fs::create_symlink("../../d/GAMES", c / "ZZT" / "GAMES");
  fs::create_symlink(tmp.path() / "outside" / "new.zzt", c / "ZZT" / "NEW.ZZT");
  fs::create_symlink(tmp.path() / "outside", c / "OUTDIR");
  // Inside: links that stay on the drive keep working.
  fs::create_symlink("../KARVO/worlds", c / "ZZT" / "IN.TXT");
  fs::create_symlink(c / "KARVO", c / "INDIR");
  FileSystem f = make();

  for (const char* path : {"\\ZZT\\OUT.ZZT", "\\ZZT\\GAMES", "\\ZZT\\NEW.ZZT", "\\OUTDIR\\OUT.ZZT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(error_of([&] { f.resolve_existing(path); }), 70);
    EXPECT_EQ(error_of([&] { f.resolve_for_create(path); }), 70);
    EXPECT_EQ(error_of([&] { f.rename(path, "\\ZZT\\MOVED"); }), 70);
    EXPECT_EQ(error_of([&] { f.remove(path); }), 70);
    EXPECT_FALSE(f.exists(path));
  }
  EXPECT_EQ(error_of([&] { f.change_directory("\\OUTDIR"); }), 70);
  EXPECT_EQ(error_of([&] { f.resolve_for_create("\\OUTDIR\\X"); }), 70);
  EXPECT_EQ(error_of([&] { f.rename("\\KARVO\\DESC", "\\OUTDIR\\DESC"); }), 70);
  // The listing shows the name, as DOS shows a file it cannot open.
  auto listing = f.list_directory("\\ZZT");
  EXPECT_TRUE(std::any_of(listing.entries.begin(), listing.entries.end(),
                          [](const auto& e) { return e.name == "OUT.ZZT"; }));

  EXPECT_EQ(test_support::read_file(tmp.path() / "outside" / "out.zzt"), "outside bytes");
  EXPECT_FALSE(fs::exists(tmp.path() / "outside" / "new.zzt"));
  EXPECT_TRUE(fs::is_symlink(c / "ZZT" / "OUT.ZZT"));

  EXPECT_EQ(f.resolve_existing("\\ZZT\\IN.TXT"), c / "ZZT" / "IN.TXT");
  EXPECT_EQ(f.resolve_existing("\\INDIR\\WORLDS"), c / "INDIR" / "worlds");
  f.change_directory("\\INDIR");
  f.rename("\\ZZT\\IN.TXT", "\\ZZT\\IN2.TXT");
  f.remove("\\ZZT\\IN2.TXT");
  EXPECT_TRUE(fs::exists(c / "KARVO" / "worlds"));
}

// Reading a file whole opens nothing that could wait (a FIFO) and gives the
// code that says why a file cannot be read.
TEST_F(FileSystemTest, ChecksThatAFileCanBeReadWhole) {
  write_file(c / "ZZT" / "BIG.ZZT", std::string(200000, 'x'));
  write_file(c / "ZZT" / "EMPTY.ZZT", "");
  fs::create_symlink("NOWHERE.SAV", c / "ZZT" / "GHOST.SAV");
  fs::create_symlink("LOOP.SAV", c / "ZZT" / "LOOP.SAV");
  ASSERT_EQ(::mkfifo((c / "ZZT" / "FIFO.SAV").c_str(), 0644), 0);
  fs::create_directories(c / "ZZT" / "DIR.SAV");
  FileSystem f = make();
  EXPECT_EQ(f.check_readable("\\ZZT\\BIG.ZZT"), 200000u);
  EXPECT_EQ(f.check_readable("\\ZZT\\EMPTY.ZZT"), 0u);
  // The first bytes come with the one read, as many as the file has.
  write_file(c / "ZZT" / "SHORT.ZZT", "abc");
  std::array<char, 5> head{};
  EXPECT_EQ(f.check_readable("\\ZZT\\SHORT.ZZT", head), 3u);
  EXPECT_EQ(std::string(head.data(), head.size()), std::string("abc\0\0", 5));
  EXPECT_EQ(f.check_readable("\\ZZT\\BIG.ZZT", head), 200000u);
  EXPECT_EQ(std::string(head.data(), head.size()), "xxxxx");
  EXPECT_EQ(error_of([&] { f.check_readable("\\ZZT\\GHOST.SAV"); }), 53);
  EXPECT_EQ(error_of([&] { f.check_readable("\\ZZT\\LOOP.SAV"); }), 75);
  EXPECT_EQ(error_of([&] { f.check_readable("\\ZZT\\FIFO.SAV"); }), 75);
  EXPECT_EQ(error_of([&] { f.check_readable("\\ZZT\\DIR.SAV"); }), 75);
  EXPECT_EQ(error_of([&] { f.check_readable("\\ZZT\\NONE.SAV"); }), 53);
  EXPECT_TRUE(f.is_writable("\\ZZT\\BIG.ZZT"));
  if (::geteuid() != 0) {
    fs::permissions(c / "ZZT" / "BIG.ZZT", fs::perms::none);
    EXPECT_EQ(error_of([&] { f.check_readable("\\ZZT\\BIG.ZZT"); }), 70);
    EXPECT_FALSE(f.is_writable("\\ZZT\\BIG.ZZT"));
  }
}

TEST_F(FileSystemTest, MapsHostPathsBackToDosPaths) {
  FileSystem f = make();
  auto p = f.to_dos(c / "KARVO" / "worlds");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->to_string(), "C:\\KARVO\\WORLDS");
  EXPECT_FALSE(f.to_dos(tmp.path()));                      // outside every drive
  EXPECT_EQ(f.to_dos(c / "DUP" / "long file name.txt")->to_string(), "C:\\DUP\\LONGFI~1.TXT");
  // A path that need not exist keeps the host names of the part that does.
  EXPECT_EQ(f.host_path(f.parse("\\karvo\\desc\\new")), c / "KARVO" / "Desc" / "NEW");
}

// A child program sees its parent's drives and directories, and the state it
// leaves behind comes back.
TEST_F(FileSystemTest, HandsTheDosStateToAChildAndBack) {
  FileSystem parent = make();
  parent.change_directory("\\KARVO");
  parent.change_directory("D:\\GAMES");

  fs::path saved_cwd = fs::current_path();
  auto env = parent.child_environment();
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  fs::current_path(parent.host_working_directory());
  FileSystem child = FileSystem::from_environment();
  fs::current_path(saved_cwd);
  for (const auto& [k, v] : env) ::unsetenv(k.c_str());

  EXPECT_EQ(child.current_drive(), 'C');
  EXPECT_EQ(child.current_directory('C'), "\\KARVO");
  EXPECT_EQ(child.current_directory('D'), "\\GAMES");

  child.change_directory("\\ZZT");
  child.set_current_drive('D');
  child.change_directory("\\");
  fs::path state = tmp.path() / "state";
  child.write_state(state);
  parent.read_state(state);
  EXPECT_EQ(parent.current_drive(), 'D');
  EXPECT_EQ(parent.current_directory('C'), "\\ZZT");
  EXPECT_EQ(parent.current_directory('D'), "\\");
}

// A state the child cannot write whole is not handed back at all: its
// parent keeps its own directories rather than taking over half of the
// child's, and the child learns why.
TEST_F(FileSystemTest, AStateThatCannotBeWrittenWholeIsLeftEmpty) {
  FileSystem child = make();
  child.change_directory("\\KARVO");
  child.change_directory("D:\\GAMES");
  EXPECT_EQ(error_of([&] { child.write_state("/dev/full"); }), 61);

  // A file-size limit lets the first bytes through, then stops the writing.
  const fs::path state = tmp.path() / "state";
  write_file(state, "current=D\n");
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 12;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int code = error_of([&] { child.write_state(state); });
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(code, 61);
  EXPECT_EQ(fs::file_size(state), 0u);

  child.write_state(state);  // and whole when it can be
  FileSystem parent = make();
  parent.read_state(state);
  EXPECT_EQ(parent.current_directory('C'), "\\KARVO");
  EXPECT_EQ(parent.current_directory('D'), "\\GAMES");
}

// Short names are remembered by the FileSystem that gave them, as by one
// program: another one (another drive map, another program) names the
// folder as it finds it.
TEST_F(FileSystemTest, EachFileSystemRemembersItsOwnShortNames) {
  write_file(c / "LONG" / "castleweavia21.zzt", "world 1");
  write_file(c / "LONG" / "castleweavia22.zzt", "world 2");
  FileSystem first = make();
  EXPECT_EQ(first.to_dos(c / "LONG" / "castleweavia22.zzt")->to_string(), "C:\\LONG\\CASTLE~2.ZZT");
  fs::remove(c / "LONG" / "castleweavia21.zzt");
  EXPECT_EQ(first.resolve_existing("\\LONG\\CASTLE~2.ZZT"), c / "LONG" / "castleweavia22.zzt");

  FileSystem second({{'E', c}}, 'E');
  EXPECT_EQ(second.resolve_existing("\\LONG\\CASTLE~1.ZZT"), c / "LONG" / "castleweavia22.zzt");
  EXPECT_EQ(error_of([&] { second.resolve_existing("\\LONG\\CASTLE~2.ZZT"); }), 53);
  EXPECT_EQ(first.resolve_existing("\\LONG\\CASTLE~2.ZZT"), c / "LONG" / "castleweavia22.zzt");
}

TEST_F(FileSystemTest, StartsInTheDeepestDriveHoldingTheWorkingDirectory) {
  fs::path saved_cwd = fs::current_path();
  ::setenv("KARVO_DRIVE_C", c.c_str(), 1);
  ::setenv("KARVO_DRIVE_Z", (c / "ZZT").c_str(), 1);
  fs::current_path(c / "ZZT");
  FileSystem nested = FileSystem::from_environment();
  // A parent that names the drive wins over the deeper one, as long as the
  // named drive holds the working directory.
  ::setenv("KARVO_CURRENT_DRIVE", "c", 1);
  FileSystem named = FileSystem::from_environment();
  ::setenv("KARVO_DRIVE_D", d.c_str(), 1);
  ::setenv("KARVO_CURRENT_DRIVE", "D", 1);
  FileSystem named_elsewhere = FileSystem::from_environment();
  ::unsetenv("KARVO_CURRENT_DRIVE");
  ::unsetenv("KARVO_DRIVE_D");
  fs::current_path(tmp.path());  // inside no drive
  FileSystem outside = FileSystem::from_environment();
  fs::current_path(saved_cwd);
  ::unsetenv("KARVO_DRIVE_C");
  ::unsetenv("KARVO_DRIVE_Z");

  EXPECT_EQ(nested.current_drive(), 'Z');
  EXPECT_EQ(nested.current_directory(), "\\");
  EXPECT_EQ(named.current_drive(), 'C');
  EXPECT_EQ(named.current_directory(), "\\ZZT");
  EXPECT_EQ(named_elsewhere.current_drive(), 'Z');
  EXPECT_EQ(named_elsewhere.current_directory(), "\\");
  EXPECT_EQ(outside.current_drive(), 'C');
  EXPECT_EQ(outside.current_directory(), "\\");
}

TEST(DosNames, ValidEightThreeNames) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"KARVO.BAT", true}, {"worlds", true}, {"SG0012.SAV", true}, {"A", true},
      {"12345678.123", true},
      {"123456789", false},   // base too long
      {"A.BCDE", false},      // extension too long
      {"A.", false},          // empty extension
      {".A", false},          // empty base
      {"A.B.C", false},       // two dots
      {"A B", false},         // blank
      {"A*", false},          // wildcard
      {"..", false},
  };
  for (const auto& k : cases) EXPECT_EQ(platform::is_valid_dos_name(k.name), k.valid) << k.name;
}

TEST(ErrorTable, MessagesAndHostErrors) {
  EXPECT_EQ(platform::error_message(53), "File not found");
  EXPECT_EQ(platform::error_message(72), "Disk-media error");
  EXPECT_EQ(platform::error_message(75), "Path/File access error");
  EXPECT_EQ(platform::error_message(99), "Unprintable error");
  EXPECT_EQ(RunTimeError(62, "x").code(), 62);
  struct Case {
    int host_errno;
    bool directory;
    int code;
  };
  const Case cases[] = {
      {ENOENT, false, 53}, {ENOENT, true, 76}, {EEXIST, false, 58}, {ENOSPC, false, 61},
      {EACCES, false, 70}, {EROFS, false, 70}, {EPERM, false, 70}, {ENAMETOOLONG, false, 64},
      {EMFILE, false, 67}, {EIO, false, 57}, {EBUSY, false, 75},
  };
  for (const auto& k : cases) EXPECT_EQ(platform::error_code_from_errno(k.host_errno, k.directory), k.code) << k.host_errno;
}

// What a full listing shows besides the names, and whether two paths
// reach one file.
TEST_F(FileSystemTest, FactsOfEntries) {
  write_file(c / "KARVO" / "sized", "12345");
  fs::last_write_time(c / "KARVO" / "sized",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  FileSystem f = make();
  const platform::EntryFacts facts = f.entry_facts("\\karvo\\SIZED");
  EXPECT_EQ(facts.size, 5u);
  const std::time_t now = std::time(nullptr);
  EXPECT_GT(facts.written, now - 49 * 3600);
  EXPECT_LT(facts.written, now - 47 * 3600);
  EXPECT_EQ(error_of([&] { f.entry_facts("\\KARVO\\NONE"); }), 53);
  EXPECT_EQ(error_of([&] { f.entry_facts("\\NODIR\\NONE"); }), 76);
  fs::create_symlink(c / "NOWHERE", c / "KARVO" / "LINK");
  EXPECT_EQ(error_of([&] { f.entry_facts("\\KARVO\\LINK"); }), 53);
  EXPECT_TRUE(f.free_space("\\KARVO").has_value());

  // D: onto C:'s folder as well: one file under two names.
  FileSystem twice({{'C', c}, {'D', c}}, 'C');
  EXPECT_TRUE(twice.same_file("C:\\KARVO\\WORLDS", "d:\\karvo\\worlds"));
  EXPECT_TRUE(twice.same_file("\\KARVO\\WORLDS", "\\ZZT\\..\\KARVO\\WORLDS"));
  EXPECT_FALSE(twice.same_file("\\KARVO\\WORLDS", "\\KARVO\\DESC"));
  EXPECT_FALSE(twice.same_file("\\KARVO\\WORLDS", "\\KARVO\\NONE"));
}

}  // namespace

// A walk starts at the folder an earlier walk found. What happens to the
// folders meanwhile is still seen: a folder gone from under its path (a
// name is then missing in it), and, once a program has run, an entry been
// renamed or a key waited for, a folder of the same DOS name that would
// now be found first (capitals win).
TEST_F(FileSystemTest, FoldersFoundBeforeFollowWhatChangesOnTheHost) {
  FileSystem f = make();
  EXPECT_EQ(f.resolve_existing("C:\\ZZT\\TOWN.ZZT"), c / "ZZT" / "town.zzt");

  // Moved away, and another folder under another case: found there.
  fs::rename(c / "ZZT", c / "GONE");
  write_file(c / "zzt" / "town.zzt", "elsewhere");
  EXPECT_EQ(f.resolve_existing("C:\\ZZT\\TOWN.ZZT"), c / "zzt" / "town.zzt");
  EXPECT_TRUE(f.is_file("C:\\ZZT\\TOWN.ZZT"));
  EXPECT_FALSE(f.exists("C:\\ZZT\\OTHER.ZZT"));
  EXPECT_EQ(error_of([&] { f.check_readable("C:\\ZZT\\OTHER.ZZT"); }), 53);

  // A capitals folder beside it, after each of the moments at which the
  // folders may have changed.
  const auto capitals_folder_appears = [&](const std::string& name) {
    write_file(c / name / "TOWN.ZZT", "capitals");
  };
  capitals_folder_appears("ZZT");
  f.rename("C:\\KARVO\\WORLDS", "C:\\KARVO\\WORLDS.OLD");
  EXPECT_EQ(f.resolve_existing("C:\\ZZT\\TOWN.ZZT"), c / "ZZT" / "TOWN.ZZT") << "after a rename";

  fs::rename(c / "GONE", c / "gone");
  EXPECT_EQ(f.resolve_existing("C:\\GONE\\TOWN.ZZT"), c / "gone" / "town.zzt");
  capitals_folder_appears("GONE");
  platform::ChildProcess child = platform::ChildProcess::start({{"/bin/true"}, {}, c, -1, -1, -1, "true", nullptr});
  child.wait();
  EXPECT_EQ(f.resolve_existing("C:\\GONE\\TOWN.ZZT"), c / "GONE" / "TOWN.ZZT") << "after a program ran";
}
