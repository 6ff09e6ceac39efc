// Host files read and rewritten at any position: the reader's block and the
// replacement's held writes must give exactly the bytes of plain reads and
// writes, wherever a read or a seek falls.
#include "platform/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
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
    out.seek(0);
    ASSERT_TRUE(out.write(patched.data(), patched.size()));  // long written out
    out.seek(end - header.size());
    ASSERT_TRUE(out.write(patched.data(), 10));  // inside what is held
    out.seek(end);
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

TEST(HostFileReader, ReadsAWholeFileUpToItsLimit) {
  test_support::TempDir tmp;
  const std::string content = pattern(200 * 1024 + 3, 3);
  write_file(tmp / "A.ZZT", content);
  write_file(tmp / "EMPTY", "");
  struct Case {
    const char* name;
    std::uint64_t limit;
    bool read;
    std::size_t size;
  };
  const Case cases[] = {
      {"A.ZZT", UINT64_MAX, true, content.size()},
      {"A.ZZT", content.size(), true, content.size()},  // exactly as much as allowed
      {"A.ZZT", content.size() - 1, false, 0},          // one byte more than allowed: EFBIG
      {"EMPTY", 0, true, 0},
  };
  for (const auto& c : cases) {
    platform::HostFileReader reader;
    ASSERT_TRUE(reader.open(tmp / c.name));
    std::string got = "old";
    const platform::HostResult read = reader.read_all(got, c.limit);
    EXPECT_EQ(static_cast<bool>(read), c.read) << c.name << " " << c.limit;
    if (!c.read) {
      EXPECT_EQ(read.error().value(), EFBIG);
      continue;
    }
    EXPECT_EQ(got.size(), c.size);
    EXPECT_TRUE(got == content.substr(0, c.size)) << c.name;
  }
  // A file whose size the host does not tell ahead (procfs says 0) is read
  // to its end all the same; a directory is refused.
  platform::HostFileReader reader;
  std::string status;
  if (reader.open("/proc/self/status")) {
    ASSERT_TRUE(reader.read_all(status));
    EXPECT_NE(status.find("Name:"), std::string::npos);
  }
  ASSERT_TRUE(reader.open(tmp.path()));
  const platform::HostResult read = reader.read_all(status);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error().value(), EISDIR);
}

TEST(HostEntries, StatusRemovalAndNamesByPath) {
  test_support::TempDir tmp;
  write_file(tmp / "A.ZZT", "12345");
  ::chmod((tmp / "A.ZZT").c_str(), 0640);
  fs::create_directory(tmp / "SUB");
  fs::create_symlink(tmp / "A.ZZT", tmp / "LINK");
  fs::create_symlink(tmp / "NOWHERE", tmp / "DANGLING");
  using Type = platform::HostFileStatus::Type;
  struct Case {
    const char* name;
    Type type;
  };
  const Case cases[] = {{"A.ZZT", Type::file},      {"SUB", Type::directory},    {"LINK", Type::file},
                        {"DANGLING", Type::missing}, {"MISSING", Type::missing}, {"A.ZZT/X", Type::missing}};
  for (const auto& c : cases) EXPECT_EQ(platform::host_file_status(tmp / c.name).type, c.type) << c.name;
  const auto file = platform::host_file_status(tmp / "A.ZZT");
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.permissions, 0640u);
  EXPECT_EQ(file.modified, std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(
                               std::chrono::time_point_cast<std::chrono::file_clock::duration>(
                                   fs::last_write_time(tmp / "A.ZZT")))));
  EXPECT_TRUE(file.is_same_entry(platform::host_file_status(tmp / "LINK")));
  EXPECT_FALSE(file.is_same_entry(platform::host_file_status(tmp / "SUB")));
  EXPECT_FALSE(platform::HostFileStatus{}.is_same_entry(platform::HostFileStatus{}));  // two missing ones

  std::error_code error;
  auto names = platform::host_folder_names(tmp.path(), error);
  std::sort(names.begin(), names.end());
  EXPECT_FALSE(error);
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZZT", "DANGLING", "LINK", "SUB"}));
  EXPECT_TRUE(platform::host_folder_names(tmp / "MISSING", error).empty());
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);

  // Removing: a missing file counts as removed; a directory is refused
  // and stays.
  EXPECT_FALSE(platform::remove_host_file(tmp / "LINK"));
  EXPECT_TRUE(fs::exists(tmp / "A.ZZT"));  // the link went, not what it names
  EXPECT_FALSE(platform::remove_host_file(tmp / "A.ZZT"));
  EXPECT_FALSE(fs::exists(tmp / "A.ZZT"));
  EXPECT_FALSE(platform::remove_host_file(tmp / "A.ZZT"));
  EXPECT_TRUE(platform::remove_host_file(tmp / "SUB"));
  EXPECT_TRUE(fs::is_directory(tmp / "SUB"));
}

}  // namespace
