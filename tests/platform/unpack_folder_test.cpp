// New files in the folder members are unpacked into: a new file takes its
// target's name only when it is committed, and nothing of it is left when
// it is not.
#include "platform/unpack_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/host_file.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UnpackFolder, ANewFileReplacesItsTargetOnlyWhenCommitted) {
  test_support::TempDir tmp;
  write_file(tmp / "TOWN.ZZT", "old");
  platform::UnpackFolder folder;
  ASSERT_TRUE(folder.open(tmp.path()));

  // A name that is taken is refused (so the caller picks another) and the
  // file there stays.
  write_file(tmp / ".taken", "someone's");
  platform::UnpackFolder::NewFile refused;
  const platform::HostResult created = folder.create(".taken", refused);
  EXPECT_FALSE(refused.is_open());
  EXPECT_EQ(created.error(), std::errc::file_exists);
  refused.discard();
  EXPECT_EQ(read_file(tmp / ".taken"), "someone's");
  fs::remove(tmp / ".taken");

  // Given up (moved from, then dropped): nothing is left.
  {
    platform::UnpackFolder::NewFile file;
    ASSERT_TRUE(folder.create(".new1", file));
    ASSERT_TRUE(file.is_open());
    ASSERT_TRUE(file.write("half", 4));
    platform::UnpackFolder::NewFile moved = std::move(file);
    EXPECT_TRUE(moved.is_open());
  }
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"TOWN.ZZT"});

  // Committed: the target has the new bytes and the given time.
  platform::UnpackFolder::NewFile file;
  ASSERT_TRUE(folder.create(".new2", file));
  ASSERT_TRUE(file.write("new bytes", 9));
  ASSERT_TRUE(file.finish(1000000000));
  EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "old");  // untouched until the commit
  ASSERT_TRUE(file.commit("TOWN.ZZT"));
  file.discard();  // nothing to remove any more
  EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "new bytes");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"TOWN.ZZT"});
  struct stat st;
  ASSERT_EQ(::stat((tmp / "TOWN.ZZT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);

  // A commit that fails (over a directory that is not empty) leaves the
  // new file to be removed with the owner.
  fs::create_directories(tmp / "DIR" / "IN");
  {
    platform::UnpackFolder::NewFile over_directory;
    ASSERT_TRUE(folder.create(".new3", over_directory));
    ASSERT_TRUE(over_directory.finish(0));
    const platform::HostResult committed = over_directory.commit("DIR");
    EXPECT_FALSE(committed);
    EXPECT_TRUE(committed.error());
  }
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"DIR", "TOWN.ZZT"}));
}

// A file made for a name that was free: while it is written the folder
// shows nothing of it (where the file system can make a file without a
// name), it takes a free name only, and a name taken meanwhile leaves it
// whole for a commit that replaces what is there.
TEST(UnpackFolder, ANewFileTakesAFreeNameOnlyOrReplacesWhenToldTo) {
  test_support::TempDir tmp;
  platform::UnpackFolder folder;
  ASSERT_TRUE(folder.open(tmp.path()));
  {
    platform::UnpackFolder::NewFile file;
    ASSERT_TRUE(folder.create(file));
    ASSERT_TRUE(file.write("half", 4));
    for (const auto& name : names_in(tmp.path())) EXPECT_TRUE(platform::is_replacement_file(name)) << name;
  }
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{});

  platform::UnpackFolder::NewFile file;
  ASSERT_TRUE(folder.create(file));
  ASSERT_TRUE(file.write("new bytes", 9));
  EXPECT_EQ(file.commit_as_new("TOWN.ZZT").error(), std::errc::bad_file_descriptor);  // not finished
  ASSERT_TRUE(file.finish(1000000000));
  write_file(tmp / "TOWN.ZZT", "made meanwhile");
  EXPECT_EQ(file.commit_as_new("TOWN.ZZT").error(), std::errc::file_exists);
  EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "made meanwhile");
  ASSERT_TRUE(file.commit("TOWN.ZZT"));
  file.discard();
  EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "new bytes");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"TOWN.ZZT"});
  struct stat st;
  ASSERT_EQ(::stat((tmp / "TOWN.ZZT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);

  // Both kinds of new file: without a name, and under a name of its own
  // (where the file system makes no files without one).
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    platform::UnpackFolder::NewFile second;
    ASSERT_TRUE(named ? folder.create(".new", second) : folder.create(second));
    ASSERT_TRUE(second.write("world", 5));
    ASSERT_TRUE(second.finish(1000000000));
    EXPECT_EQ(second.commit_as_new("TOWN.ZZT").error(), std::errc::file_exists);
    ASSERT_TRUE(second.commit_as_new("WORLD.ZZT"));
    second.discard();
    EXPECT_EQ(read_file(tmp / "TOWN.ZZT"), "new bytes");
    EXPECT_EQ(read_file(tmp / "WORLD.ZZT"), "world");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"TOWN.ZZT", "WORLD.ZZT"}));
    fs::remove(tmp / "WORLD.ZZT");
  }
}

}  // namespace
