// Starting other programs: found by DOS rules, run by content, with the DOS
// state handed on and taken back, and a shell's output on the screen.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "tests/support/error_of.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ExecutableKind;
using platform::FileSystem;
using test_support::error_of;
using test_support::read_file;
using test_support::write_file;

void write_script(const fs::path& file, const std::string& body) {
  write_file(file, "#!/bin/sh\n" + body);
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(tmp / "KARVO"); }
  test_support::TempDir tmp;
  FileSystem f{{{'C', tmp.path()}}, 'C'};
};

TEST_F(ProcessTest, TellsProgramsApartByContent) {
  struct Case {
    const char* name;
    std::string bytes;
    ExecutableKind kind;
  };
  const Case cases[] = {
      {"A.EXE", "\x7f" "ELF\x02\x01", ExecutableKind::host},   // native program
      {"COMMAND.COM", "#!/bin/sh\n", ExecutableKind::host},    // script named like a DOS program
      {"B.EXE", "MZ\x90\x00", ExecutableKind::dos},            // DOS executable
      {"C.COM", "\xb4\x4c\xcd\x21", ExecutableKind::dos},      // .COM image has no header
      {"D.BAT", "@echo off\r\n", ExecutableKind::batch},       // batch file
      // Neither ELF nor "#!": DOS runs it, whatever its name says.
      {"ZZT.EXE", "\xe9\x2a\x01\xb4\x4c", ExecutableKind::dos},  // a COM image under an .EXE name
      {"E.TXT", "text", ExecutableKind::dos},
  };
  for (const auto& k : cases) {
    write_file(tmp / k.name, k.bytes);
    EXPECT_EQ(platform::executable_kind(tmp / k.name), k.kind) << k.name;
  }
}

TEST_F(ProcessTest, FindsProgramsByDosRules) {
  for (const char* name : {"BIN/A.COM", "BIN/A.EXE", "BIN/b.exe", "BIN/C.BAT", "BIN/E.TXT", "KARVO/K.EXE"})
    write_file(tmp / name, "x");
  fs::create_directories(tmp / "BIN" / "D.EXE");  // a directory is no program
  struct Case {
    const char* name;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"\\BIN\\A", "C:\\BIN\\A.COM"},        // .COM before .EXE
      {"\\BIN\\b", "C:\\BIN\\b.EXE"},        // any case
      {"c:\\bin\\C", "C:\\bin\\C.BAT"},      // .BAT last
      {"\\BIN\\A.EXE", "C:\\BIN\\A.EXE"},    // extension given
      {"\\BIN\\E.TXT", "C:\\BIN\\E.TXT"},
      {"\\BIN\\E", std::nullopt},            // no program extension
      {"\\BIN\\D", std::nullopt},
      {"K", "C:\\KARVO\\K.EXE"},             // bare name: the current directory
      {"A", std::nullopt},                   // ... and only there
      {"", std::nullopt},
      {"X:\\A", std::nullopt},               // unmapped drive
  };
  f.change_directory("\\KARVO");
  for (const auto& k : cases) EXPECT_EQ(platform::find_program(f, k.name), k.found) << k.name;
}

TEST_F(ProcessTest, HostProgramGetsTailAndStateAndReturnsItsState) {
  fs::create_directories(tmp / "ZZT");
  write_script(tmp / "BIN" / "TAILTEST.EXE",
               "printf '%s' \"$KARVO_COMMAND_TAIL\" > TAIL.OUT\n"
               "printf '%s|%s|%s|%s' \"$KARVO_DRIVE_C\" \"$KARVO_DIR_C\" \"$1\" \"$#\" > ENV.OUT\n"
               "printf 'current=C\\nC=\\\\ZZT\\n' > \"$KARVO_STATE_OUT\"\n"
               "exit 7\n");
  f.change_directory("\\KARVO");
  auto program = platform::find_program(f, "\\BIN\\TAILTEST");
  ASSERT_TRUE(program);
  std::string tail = " \xff D";
  EXPECT_EQ(platform::run_program(f, *program, tail), 7);
  // The child ran in the current directory's folder and saw the tail byte for byte.
  EXPECT_EQ(read_file(tmp / "KARVO" / "TAIL.OUT"), tail);
  EXPECT_EQ(read_file(tmp / "KARVO" / "ENV.OUT"), f.drives().at('C').string() + "|\\KARVO|\xff|2");
  // Its change of directory outlives it, as on DOS.
  EXPECT_EQ(f.current_directory(), "\\ZZT");
}

TEST_F(ProcessTest, ExitStatusAndStartFailures) {
  struct Case {
    const char* body;
    int status;
  };
  const Case cases[] = {
      {"exit 0\n", 0},
      {"exit 3\n", 3},
      {"kill -9 $$\n", 128 + 9},  // killed by a signal
  };
  for (const auto& k : cases) {
    write_script(tmp / "S.EXE", k.body);
    EXPECT_EQ(platform::run_program(f, "\\S.EXE", ""), k.status) << k.body;
  }
  EXPECT_EQ(error_of([&] { platform::run_program(f, "\\NONE.EXE", ""); }), 53);
  write_file(tmp / "NOSHELL.EXE", "#!/nonexistent/interpreter\n");  // a host program that cannot start
  fs::permissions(tmp / "NOSHELL.EXE", fs::perms::owner_all);
  EXPECT_NE(error_of([&] { platform::run_program(f, "\\NOSHELL.EXE", ""); }), 0);
}

// The descriptors this process has open.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

class FakeBackend : public platform::ConsoleBackend {
 public:
  void show(const platform::Screen&) override { ++shows; }
  int read_byte() override { return -1; }
  void before_key_wait(const platform::Screen&) override {}
  void discard_pending_input() override {}
  void finish(const platform::Screen&) override {}
  int shows = 0;
};

using test_support::row_text;

TEST_F(ProcessTest, ShellCommandOutputLandsOnTheScreen) {
  write_script(tmp / "SHELL.EXE",
               "printf 'tail=[%s]\\r\\n' \"$KARVO_COMMAND_TAIL\"\n"
               "echo 'from stderr' >&2\n"
               "printf 'current=C\\nC=\\\\KARVO\\n' > \"$KARVO_STATE_OUT\"\n");
  ScopedEnv comspec("COMSPEC", "C:\\shell.exe");
  auto backend = std::make_unique<FakeBackend>();
  FakeBackend* fake = backend.get();
  platform::Console console(std::move(backend));
  EXPECT_EQ(platform::run_shell_command(console, f, "dir C:\\ZZT /b"), 0);
  EXPECT_EQ(row_text(console.screen(), 1), "tail=[ /C dir C:\\ZZT /b]");
  EXPECT_EQ(row_text(console.screen(), 2), "from stderr");
  EXPECT_GT(fake->shows, 0);  // refreshed before and while the child ran
  EXPECT_EQ(f.current_directory(), "\\KARVO");

  EXPECT_EQ(error_of([&] { platform::run_shell_command(console, f, std::string(125, 'x')); }), 5);
  ScopedEnv missing("COMSPEC", "C:\\NOSHELL.COM");
  EXPECT_EQ(error_of([&] { platform::run_shell_command(console, f, "dir"); }), 53);
}

TEST_F(ProcessTest, ShellDefaultsToCommandComOfTheCurrentDrive) {
  write_script(tmp / "COMMAND.COM", "printf 'shell:%s' \"$KARVO_COMMAND_TAIL\"\n");
  ::unsetenv("COMSPEC");
  platform::Console console(std::make_unique<FakeBackend>());
  f.change_directory("\\KARVO");
  EXPECT_EQ(platform::run_shell_command(console, f, "cls"), 0);
  EXPECT_EQ(row_text(console.screen(), 1), "shell: /C cls");
}

// A 40-byte DOS program: create OUT.TXT in the current directory (3Ch),
// write "OK" (40h), close (3Eh), exit (4Ch).
const char make_file_com_bytes[] =
    "\xb4\x3c"          // mov ah, 3Ch
    "\x31\xc9"          // xor cx, cx
    "\xba\x1e\x01"      // mov dx, name
    "\xcd\x21"          // int 21h
    "\x89\xc3"          // mov bx, ax
    "\xb4\x40"          // mov ah, 40h
    "\xb9\x02\x00"      // mov cx, 2
    "\xba\x26\x01"      // mov dx, data
    "\xcd\x21"          // int 21h
    "\xb4\x3e"          // mov ah, 3Eh
    "\xcd\x21"          // int 21h
    "\xb8\x00\x4c"      // mov ax, 4C00h
    "\xcd\x21"          // int 21h
    "OUT.TXT\0"         // name
    "OK";               // data
const std::string make_file_com(make_file_com_bytes, sizeof make_file_com_bytes - 1);

TEST_F(ProcessTest, DosProgramRunsInTheEmulatorOnTheMappedDrive) {
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  ASSERT_EQ(make_file_com.size(), 40u);
  write_file(tmp / "BIN" / "mkout.com", make_file_com);
  ScopedEnv headless("KARVO_CONSOLE", "headless");
  f.change_directory("\\KARVO");
  auto program = platform::find_program(f, "\\BIN\\MKOUT");
  ASSERT_TRUE(program);
  platform::run_program(f, *program, "");
  EXPECT_EQ(read_file(tmp / "KARVO" / "OUT.TXT"), "OK");
}

// A DOS program that writes the text screen as it finds it at its start
// (80 x 25 cells of character and attribute at B800:0000) into SCREEN.BIN.
const char dump_screen_com_bytes[] =
    "\xb4\x3c\x31\xc9\xba\x22\x01\xcd\x21"  // create SCREEN.BIN
    "\x89\xc3"                              // mov bx, ax
    "\xb8\x00\xb8\x8e\xd8"                  // ds = B800h
    "\x31\xd2\xb9\xa0\x0f\xb4\x40\xcd\x21"  // write 4000 bytes from ds:0
    "\xb4\x3e\xcd\x21"                      // close
    "\xb8\x00\x4c\xcd\x21"                  // exit 0
    "SCREEN.BIN";
const std::string dump_screen_com(dump_screen_com_bytes, sizeof dump_screen_com_bytes);  // with the name's NUL

// The emulator's window shows the game alone: its own greeting and the
// commands that mount the drives (with their host folders) and set the
// directories are neither shown nor answered there, and the screen is
// clear when the program starts.
TEST_F(ProcessTest, ADosProgramStartsOnAClearScreen) {
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  write_file(tmp / "BIN" / "DUMP.COM", dump_screen_com);
  ScopedEnv headless("KARVO_CONSOLE", "headless");
  f.change_directory("\\KARVO");
  platform::run_program(f, "\\BIN\\DUMP.COM", "");
  const std::string screen = read_file(tmp / "KARVO" / "SCREEN.BIN");
  ASSERT_EQ(screen.size(), 4000u);
  std::string text;
  for (std::size_t cell = 0; cell < screen.size(); cell += 2) text += screen[cell];
  EXPECT_EQ(text, std::string(2000, ' ')) << text;
}

// The emulator takes each drive's folder in double quotes: a folder whose
// name holds one is refused before anything starts.
TEST_F(ProcessTest, DosProgramOnAFolderThatCannotBeMountedIsRefused) {
  const fs::path odd = tmp.path() / "odd\"name";
  fs::create_directories(odd / "BIN");
  write_file(odd / "BIN" / "MKOUT.COM", make_file_com);
  FileSystem quoted{{{'C', odd}}, 'C'};
  auto program = platform::find_program(quoted, "\\BIN\\MKOUT");
  ASSERT_TRUE(program);
  try {
    platform::run_program(quoted, *program, "");
    FAIL() << "the program ran";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.code(), 64);
  }
  EXPECT_FALSE(fs::exists(odd / "OUT.TXT"));
}

// Pipes, handed files, the emulator's log and the files of a host command
// are all let go, whether the program ran, failed or never started: a
// menu that starts hundreds of programs would otherwise run out of
// descriptors.
TEST_F(ProcessTest, NoWayOfStartingAProgramLeavesADescriptorOpen) {
  write_script(tmp / "S.EXE", "printf 'current=C\\nC=\\\\KARVO\\n' > \"$KARVO_STATE_OUT\"\nexit 3\n");
  write_script(tmp / "SHELL.EXE", "echo out; echo err >&2\n");
  write_file(tmp / "NOSHELL.EXE", "#!/nonexistent/interpreter\n");
  fs::permissions(tmp / "NOSHELL.EXE", fs::perms::owner_all);
  write_file(tmp / "BIN" / "MKOUT.COM", make_file_com);
  ScopedEnv comspec("COMSPEC", "C:\\shell.exe");
  ScopedEnv headless("KARVO_CONSOLE", "headless");
  platform::Console console(std::make_unique<FakeBackend>());
  std::string caught;
  const platform::HostCommand host{tmp / "SHELL.EXE", {"a"}, {}, tmp.path(), &caught, std::string("typed\n")};
  const platform::HostCommand missing{tmp / "MISSING", {}, {}, tmp.path(), &caught, std::string("typed\n")};
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a host program", [&] { platform::run_program(f, "\\S.EXE", " x"); }},
      {"a missing program", [&] { error_of([&] { platform::run_program(f, "\\NONE.EXE", ""); }); }},
      {"a program that cannot start", [&] { error_of([&] { platform::run_program(f, "\\NOSHELL.EXE", ""); }); }},
      {"a shell command", [&] { platform::run_shell_command(console, f, "dir"); }},
      {"a host command", [&] { platform::run_host_command(host); }},
      {"a host command that cannot start", [&] { error_of([&] { platform::run_host_command(missing); }); }},
      {"a DOS program", [&] {
         if (fs::exists("/usr/bin/dosbox")) platform::run_program(f, "\\BIN\\MKOUT.COM", "");
       }},
  };
  for (const auto& c : cases) {
    const std::size_t before = open_descriptors();
    c.run();
    EXPECT_EQ(open_descriptors(), before) << c.what;
  }
  EXPECT_EQ(caught, "out\nerr\n");
}

}  // namespace
