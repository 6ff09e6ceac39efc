// Text and byte files as a DOS program opens them on a DOS drive.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_system.h"
#include "platform/program.h"
#include "platform/run_time_error.h"
#include "tests/support/error_of.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ByteFile;
using platform::FileSystem;
using platform::ReplacingTextOutput;
using test_support::error_of;
using platform::TextInput;
using platform::TextOutput;
using test_support::read_file;
using test_support::write_file;

std::string read_all(TextInput& in) {
  std::string s;
  while (!in.at_end()) s += static_cast<char>(in.get());
  return s;
}

class FilesTest : public ::testing::Test {
 protected:
  test_support::TempDir tmp;
  FileSystem f{{{'C', tmp.path()}}, 'C'};
};

TEST_F(FilesTest, TextInputStopsAtCtrlZOrTheEnd) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"A\r\nB\r\n", "A\r\nB\r\n"},          // plain
      {"A\r\n\x1a" "B\r\n", "A\r\n"},        // Ctrl-Z ends the text
      {"\x1a", ""},                          // at once
      {"", ""},                              // empty file
      {std::string("\0\xff", 2), std::string("\0\xff", 2)},  // other bytes pass
      {std::string(65536, 'x') + "\x1a" "tail", std::string(65536, 'x')},  // Ctrl-Z first in a later block
  };
  for (const auto& k : cases) {
    write_file(tmp / "T", k.bytes);
    TextInput in(f, "t");
    EXPECT_EQ(read_all(in), k.text);
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(in.get(), -1);
    EXPECT_EQ(in.peek(), -1);
  }
  // A file larger than one read block comes through whole.
  std::string big(200000, 'x');
  big[150000] = '\n';
  write_file(tmp / "BIG", big);
  TextInput in(f, "big");
  EXPECT_EQ(read_all(in), big);

  EXPECT_EQ(error_of([&] { TextInput x(f, "MISSING"); }), 53);
  EXPECT_EQ(error_of([&] { TextInput x(f, "\\NODIR\\X"); }), 76);
  fs::create_directory(tmp / "DIR");
  EXPECT_EQ(error_of([&] { TextInput x(f, "DIR"); }), 75);
}

TEST_F(FilesTest, TextOutputWritesLinesWithCrLfAndNothingElse) {
  {
    TextOutput out(f, "new.txt", TextOutput::Mode::replace);
    out.write_line("one");
    out.write("two");
    out.write_line("");
    out.close();
  }
  EXPECT_EQ(read_file(tmp / "NEW.TXT"), "one\r\ntwo\r\n");

  {  // replacing an existing file of another case keeps its name
    write_file(tmp / "old.txt", "a much longer old content\r\n");
    TextOutput out(f, "OLD.TXT", TextOutput::Mode::replace);
    out.write_line("x");
  }  // destruction closes and keeps what was written
  EXPECT_EQ(read_file(tmp / "old.txt"), "x\r\n");
  EXPECT_FALSE(fs::exists(tmp / "OLD.TXT"));

  {  // append creates a missing file, then adds to it
    TextOutput a(f, "log", TextOutput::Mode::append);
    a.write_line("1");
    a.close();
    TextOutput b(f, "LOG", TextOutput::Mode::append);
    b.write_line("2");
    b.close();
  }
  EXPECT_EQ(read_file(tmp / "LOG"), "1\r\n2\r\n");

  EXPECT_EQ(error_of([&] { TextOutput x(f, "\\NODIR\\X", TextOutput::Mode::replace); }), 76);
  EXPECT_EQ(error_of([&] { TextOutput x(f, "toolongname", TextOutput::Mode::append); }), 64);
}

TEST_F(FilesTest, AProgramEndedFromInsideAStepLeavesItsOpenFilesWhole) {
  // exit_program unwinds to the program's frame: the owner of the open
  // file flushes and closes it on the way, and main gets the status.
  const int status = platform::run_program(0, nullptr, [&]() -> int {
    TextOutput out(f, "list", TextOutput::Mode::replace);
    out.write_line("TOWN.ZZT");
    platform::exit_program(3);
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(read_file(tmp / "LIST"), "TOWN.ZZT\r\n");
}

TEST_F(FilesTest, WriteFailureIsDiskFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A drive on /dev: a link to it from C: would lead outside C:'s folder.
  FileSystem with_devices{{{'C', tmp.path()}, {'D', "/dev"}}, 'C'};
  TextOutput out(with_devices, "D:\\FULL", TextOutput::Mode::append);
  out.write_line("x");
  EXPECT_EQ(error_of([&] { out.close(); }), 61);
}

// A process killed before its rename leaves the new file of a replacement;
// the next replacement in that folder removes it once its maker is gone,
// and leaves those of living processes alone.
TEST_F(FilesTest, ReplacingOutputRemovesNewFilesOfMakersThatAreGone) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".karvo-" + std::to_string(gone) + "-0.new";
  const std::string living = ".karvo-" + std::to_string(::getppid()) + "-0.new";
  const std::string other = ".karvo-x-0.new";
  for (const auto& name : {stale, living, other}) write_file(tmp / name, "half");
  ReplacingTextOutput out(f, "DESC");
  out.write_line("new");
  out.commit();
  EXPECT_FALSE(fs::exists(tmp / stale));
  EXPECT_TRUE(fs::exists(tmp / living));
  EXPECT_TRUE(fs::exists(tmp / other));
}

TEST_F(FilesTest, ReplacingOutputReplacesOnlyOnCommit) {
  write_file(tmp / "desc", "old\r\n");
  {
    ReplacingTextOutput out(f, "DESC");
    out.write_line("half");
    // no commit: as if an error ended the rewrite
  }
  EXPECT_EQ(read_file(tmp / "desc"), "old\r\n");
  {
    ReplacingTextOutput out(f, "DESC");
    out.write_line("new");
    out.commit();
  }
  EXPECT_EQ(read_file(tmp / "desc"), "new\r\n");
  {  // a file that did not exist yet is created in capitals
    ReplacingTextOutput out(f, "fresh");
    out.write_line("1");
    out.commit();
  }
  EXPECT_EQ(read_file(tmp / "FRESH"), "1\r\n");
  // Nothing but the files themselves is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FRESH", "desc"}));
}

TEST_F(FilesTest, ByteAccessIsOneBasedInPlace) {
  write_file(tmp / "TOWN.ZZT", "ABCD");
  ByteFile b(f, "town.zzt");
  EXPECT_EQ(b.size(), 4u);
  EXPECT_EQ(b.read(1), 'A');
  EXPECT_EQ(b.read(4), 'D');
  EXPECT_EQ(error_of([&] { b.read(5); }), 62);
  b.write(2, 'x');
  EXPECT_EQ(b.read(2), 'x');  // a byte read back after writing it is the new one
  b.write(5, 'E');            // writing at the end grows the file
  EXPECT_EQ(b.read(5), 'E');
  b.close();
  EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "AxCDE");  // no truncation

  // Reads far apart in a larger file each see their own bytes.
  std::string large(2000, '.');
  large[29] = 'n';
  large[1499] = 'z';
  write_file(tmp / "BIG.SAV", large);
  ByteFile big(f, "BIG.SAV");
  EXPECT_EQ(big.read(1500), 'z');
  EXPECT_EQ(big.read(30), 'n');
  EXPECT_EQ(big.read(2000), '.');
  EXPECT_EQ(error_of([&] { big.read(2001); }), 62);

  EXPECT_EQ(error_of([&] { ByteFile x(f, "NONE.ZZT"); }), 53);
  EXPECT_FALSE(fs::exists(tmp / "NONE.ZZT"));  // no creation
  EXPECT_EQ(error_of([&] { ByteFile x(f, "\\NODIR\\A.ZZT"); }), 76);
}

TEST_F(FilesTest, ReadOnlyFileCanBeReadButNotWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
  write_file(tmp / "RO.SAV", "ABCD");
  fs::permissions(tmp / "RO.SAV", fs::perms::owner_read);
  ByteFile b(f, "RO.SAV");
  EXPECT_EQ(b.read(1), 'A');
  EXPECT_EQ(error_of([&] { b.write(1, 'x'); }), 70);
  EXPECT_EQ(error_of([&] { TextOutput x(f, "RO.SAV", TextOutput::Mode::append); }), 70);
}

}  // namespace
