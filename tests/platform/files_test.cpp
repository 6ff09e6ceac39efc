// Text and byte files as a DOS program opens them on a DOS drive.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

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
using platform::StreamFile;
using platform::TextInput;
using platform::TextOutput;
using test_support::error_of;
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

// A file read piece by piece and reopened between the pieces (a batch
// file) goes on where the last piece ended; past a Ctrl-Z too.
TEST_F(FilesTest, TextInputGoesOnFromAnOffset) {
  write_file(tmp / "T", std::string("AB\r\nCD\x1a") + "EF");
  struct Case {
    std::uint64_t offset;
    std::string text;
  };
  const Case cases[] = {{0, "AB\r\nCD"}, {4, "CD"}, {7, "EF"}, {9, ""}, {100, ""}};
  for (const Case& c : cases) {
    TextInput in(f, "t");
    in.seek(c.offset);
    EXPECT_EQ(read_all(in), c.text) << c.offset;
  }
  // Seeking back after the end (here a Ctrl-Z) reads again.
  TextInput in(f, "t");
  EXPECT_EQ(read_all(in), "AB\r\nCD");
  in.seek(1);
  EXPECT_EQ(read_all(in), "B\r\nCD");
}

TEST_F(FilesTest, WholeFileKeepsEveryByte) {
  std::string bytes = std::string("A\x1a\0B", 4) + std::string(100000, 'x');
  write_file(tmp / "DATA.BIN", bytes);
  EXPECT_EQ(platform::read_whole_file(f, "data.bin"), bytes);
  write_file(tmp / "EMPTY", "");
  EXPECT_EQ(platform::read_whole_file(f, "empty"), "");
  EXPECT_EQ(error_of([&] { platform::read_whole_file(f, "MISSING"); }), 53);
  EXPECT_EQ(error_of([&] { platform::read_whole_file(f, "\\NODIR\\X"); }), 76);
  fs::create_directory(tmp / "DIR");
  EXPECT_EQ(error_of([&] { platform::read_whole_file(f, "DIR"); }), 75);
  fs::create_symlink(tmp / "NOWHERE", tmp / "LINK");
  EXPECT_EQ(error_of([&] { platform::read_whole_file(f, "LINK"); }), 53);
}

// Redirection files: opened as DOS opens them, written straight through
// (a child writing to the same descriptor next stays in order).
TEST_F(FilesTest, StreamFilesForRedirections) {
  write_file(tmp / "in.txt", "input");
  {
    StreamFile out(f, "OUT.TXT", StreamFile::Mode::replace);
    out.write("one");
    const std::string more = "two";
    ASSERT_EQ(::write(out.descriptor(), more.data(), more.size()), 3);  // as a child would
    out.write("three");
    out.close();
  }
  EXPECT_EQ(read_file(tmp / "OUT.TXT"), "onetwothree");
  {
    StreamFile out(f, "out.txt", StreamFile::Mode::append);
    out.write("!");
  }  // closed by its owner
  EXPECT_EQ(read_file(tmp / "OUT.TXT"), "onetwothree!");
  {
    StreamFile in(f, "IN.TXT", StreamFile::Mode::read);
    char buffer[16];
    EXPECT_EQ(::read(in.descriptor(), buffer, sizeof buffer), 5);
    StreamFile nothing = StreamFile::null_device(StreamFile::Mode::read);
    EXPECT_EQ(::read(nothing.descriptor(), buffer, sizeof buffer), 0);
    StreamFile nowhere = StreamFile::null_device(StreamFile::Mode::replace);
    nowhere.write("gone");
    nowhere.close();
  }
  fs::create_directory(tmp / "SUB");
  struct Case {
    const char* path;
    StreamFile::Mode mode;
    int code;
  };
  const Case cases[] = {
      {"MISSING", StreamFile::Mode::read, 53},       {"\\NODIR\\X", StreamFile::Mode::read, 76},
      {"SUB", StreamFile::Mode::read, 75},           {"\\NODIR\\X", StreamFile::Mode::replace, 76},
      {"toolongname", StreamFile::Mode::append, 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { StreamFile x(f, c.path, c.mode); }), c.code) << c.path;
  }
  EXPECT_FALSE(fs::exists(tmp / "MISSING"));
}

TEST_F(FilesTest, StreamFileKeepsAWriteFailureForItsClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileSystem with_devices{{{'C', tmp.path()}, {'D', "/dev"}}, 'C'};
  StreamFile out(with_devices, "D:\\FULL", StreamFile::Mode::replace);
  out.write("x");  // no exception: the message about it could fail the same way
  out.write("y");
  EXPECT_EQ(error_of([&] { out.close(); }), 61);
}

// Handed to a child as its standard input, a descriptor that is 0 already
// would be closed at the child's start: a stream file never is one of the
// three standard descriptors.
TEST_F(FilesTest, StreamFileIsNeverAStandardDescriptor) {
  write_file(tmp / "IN.TXT", "input");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(0);
    StreamFile in(f, "IN.TXT", StreamFile::Mode::read);
    ::_exit(in.descriptor() > 2 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
// the next replacement in that folder, or a listing of it, removes it once
// its maker is gone, and leaves those of living processes alone.
TEST_F(FilesTest, ReplacingOutputRemovesNewFilesOfMakersThatAreGone) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".karvo-" + std::to_string(gone) + "-0.new";
  const std::string living = ".karvo-" + std::to_string(::getppid()) + "-0.new";
  const std::string other = ".karvo-x-0.new";
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"ONE",
       [&] {
         ReplacingTextOutput out(f, "ONE\\DESC");
         out.write_line("new");
         out.commit();
       }},
      {"TWO", [&] { (void)f.list_directory("C:\\TWO"); }},
  };
  for (const auto& [folder, way] : ways) {
    SCOPED_TRACE(folder);
    fs::create_directories(tmp / folder);
    for (const auto& name : {stale, living, other}) write_file(tmp / folder / name, "half");
    way();
    EXPECT_FALSE(fs::exists(tmp / folder / stale));
    EXPECT_TRUE(fs::exists(tmp / folder / living));
    EXPECT_TRUE(fs::exists(tmp / folder / other));
  }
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
  EXPECT_EQ(b.size(), 5u);
  b.write(2, 'y');  // inside it: no growth
  EXPECT_EQ(b.size(), 5u);
  b.close();
  EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "AyCDE");  // no truncation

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
