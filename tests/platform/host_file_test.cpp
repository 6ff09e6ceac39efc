// Host files read and rewritten at any position: the reader's block and the
// replacement's held writes must give exactly the bytes of plain reads and
// writes, wherever a read or a seek falls.
#include "platform/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::string pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

TEST(HostFileReader, ReadsAnyStretchAsThePlainFileHoldsIt) {
  test_support::TempDir tmp;
  const std::string content = pattern(300 * 1024 + 17, 1);
  write_file(tmp / "A.ZIP", content);
  platform::HostFileReader reader;
  ASSERT_TRUE(reader.open(tmp / "A.ZIP"));
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  ASSERT_TRUE(reader.size_and_time(size, mtime));
  EXPECT_EQ(size, content.size());
  struct Case {
    std::uint64_t offset;
    std::size_t length;
  };
  const Case cases[] = {
      {0, 30},                            // a header at the start
      {65536 - 10, 40},                   // across the end of a block
      {100, 200 * 1024},                  // larger than a block
      {12, 4},                            // back before the block read last
      {content.size() - 5, 30},           // past the end: only what is there
      {content.size() + 100, 10},         // wholly past the end: nothing
  };
  for (const auto& c : cases) {
    std::string got(c.length, '\0');
    const long long n = reader.read(c.offset, got.data(), c.length);
    const std::string want = c.offset < content.size() ? content.substr(c.offset, c.length) : std::string();
    ASSERT_EQ(n, static_cast<long long>(want.size())) << c.offset;
    got.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(got, want) << c.offset;
  }
  EXPECT_FALSE(platform::HostFileReader().open(tmp / "MISSING.ZIP"));
}

TEST(HostFileReplacement, ReplacesOnlyOnCommitWithTheOldRights) {
  test_support::TempDir tmp;
  const fs::path target = tmp / "WORLD.ZIP";
  write_file(target, "old archive");
  ::chmod(target.c_str(), 0640);

  // Written the way libzip writes an archive: headers, then data, then a
  // seek back to patch a header, then on at the end; pieces large enough
  // that some leave before the patch, which then lands in the file.
  const std::string header(30, 'h');
  const std::string data = pattern(3 * 1024 * 1024 + 5, 2);
  const std::string patched(30, 'P');
  {
    platform::HostFileReplacement out;
    ASSERT_TRUE(out.begin(target));
    ASSERT_TRUE(out.write(header.data(), header.size()));
    ASSERT_TRUE(out.write(data.data(), data.size()));
    ASSERT_TRUE(out.write(header.data(), header.size()));  // a second header, still held
    const std::uint64_t end = out.tell();
    ASSERT_TRUE(out.seek(0));
    ASSERT_TRUE(out.write(patched.data(), patched.size()));  // long written out
    ASSERT_TRUE(out.seek(end - header.size()));
    ASSERT_TRUE(out.write(patched.data(), 10));  // inside what is held
    ASSERT_TRUE(out.seek(end));
    ASSERT_TRUE(out.write("END", 3));
    EXPECT_EQ(out.size(), end + 3);
    EXPECT_EQ(read_file(target), "old archive");  // untouched until the commit
    ASSERT_TRUE(out.commit());
  }
  std::string want = patched + data + std::string(10, 'P') + std::string(20, 'h') + "END";
  EXPECT_EQ(read_file(target), want);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Without a commit the old file stays and nothing is left beside it.
  {
    platform::HostFileReplacement out;
    ASSERT_TRUE(out.begin(target));
    ASSERT_TRUE(out.write("new", 3));
  }
  EXPECT_EQ(read_file(target), want);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"WORLD.ZIP"});
}

TEST(HostFileReplacement, ALinkedTargetIsReplacedWhereTheLinkPoints) {
  // A player who keeps the archives elsewhere links them into the menu
  // directory: the link stays and the file it names gets the new bytes.
  test_support::TempDir tmp;
  fs::create_directory(tmp / "elsewhere");
  write_file(tmp / "elsewhere" / "WORLD.ZIP", "old");
  fs::create_symlink(tmp / "elsewhere" / "WORLD.ZIP", tmp / "WORLD.ZIP");
  platform::HostFileReplacement out;
  ASSERT_TRUE(out.begin(tmp / "WORLD.ZIP"));
  ASSERT_TRUE(out.write("new", 3));
  ASSERT_TRUE(out.commit());
  EXPECT_TRUE(fs::is_symlink(tmp / "WORLD.ZIP"));
  EXPECT_EQ(read_file(tmp / "elsewhere" / "WORLD.ZIP"), "new");
}

}  // namespace
