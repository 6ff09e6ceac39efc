// Files named on the command line read safely: a FIFO or a device is
// refused without blocking and without a byte read, and no read goes past
// the limit, even from a file without end.
#include "platform/plain_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Outcome = platform::PlainFileRead::Outcome;

TEST(PlainFile, OnlyARegularFileWithinTheLimitIsRead) {
  test_support::TempDir tmp;
  test_support::write_file(tmp / "world.zzt", "twelve bytes");
  fs::create_symlink(tmp / "world.zzt", tmp / "link.zzt");
  ASSERT_EQ(::mkfifo((tmp / "f.zzt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp / "z.zzt");
  fs::create_symlink(tmp / "f.zzt", tmp / "to-fifo.zzt");

  const struct {
    std::string file;
    std::uint64_t limit;
    Outcome outcome;
    std::string what;  // bytes read, or what it is
  } cases[] = {
      {"world.zzt", 12, Outcome::read, "twelve bytes"},
      {"link.zzt", 100, Outcome::read, "twelve bytes"},
      {"world.zzt", 11, Outcome::too_large, ""},
      {"f.zzt", 100, Outcome::not_a_file, "a FIFO"},  // would block in open without O_NONBLOCK
      {"to-fifo.zzt", 100, Outcome::not_a_file, "a FIFO"},
      {"z.zzt", 100, Outcome::not_a_file, "a character device"},  // would never end
      {".", 100, Outcome::not_a_file, "a folder"},
      {"missing.zzt", 100, Outcome::failed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const platform::PlainFileRead read = platform::read_plain_file(tmp / c.file, c.limit);
    EXPECT_EQ(read.outcome, c.outcome);
    if (c.outcome == Outcome::read) {
      EXPECT_EQ(read.bytes, c.what);
    } else if (c.outcome == Outcome::not_a_file) {
      EXPECT_EQ(read.what_it_is, c.what);
    } else if (c.outcome == Outcome::too_large) {
      EXPECT_EQ(read.size, 12u);
    } else {
      EXPECT_EQ(read.error, std::errc::no_such_file_or_directory);
    }
  }
}

}  // namespace
