// PKZIP adding to an archive in place, killed at each of its writes and
// flushes: the next program that opens the archive finds the old archive or
// the new one, byte for byte, and with -m no file is gone unless the new
// archive holds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scenarios/kill_points.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

std::string board(int seed, int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "board " + std::to_string(seed) + " row " + std::to_string(i % 25) + "\n";
  return s;
}

TEST(ArchiverKill, AnAppendKilledAtAnyWriteOrFlushLeavesTheOldArchiveOrTheNew) {
  if (const auto why = scenarios::why_calls_cannot_be_killed(); !why.empty()) GTEST_SKIP() << why;
  test_support::TempDir root;
  fs::create_directories(root / "ZZT");
  fs::create_directories(root / "KARVO");
  test_support::RunOptions options;
  options.working_directory = root / "ZZT";
  options.environment = {{"KARVO_DRIVE_C", root.path().string()}};
  options.unset = {"KARVO_COMMAND_TAIL"};
  const fs::path pkzip = test_support::bin_dir() / "pkzip", pkunzip = test_support::bin_dir() / "pkunzip";
  const fs::path archive = root / "KARVO" / "WORLD.ZIP";

  std::vector<std::string> old_members;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "W" + std::to_string(i) + ".ZZT";
    write_file(root / "ZZT" / name, board(i, 200));
    old_members.push_back(name);
  }
  old_members.insert(old_members.begin(), "C:\\KARVO\\world");
  ASSERT_EQ(test_support::run(pkzip, old_members, options).exit_status, 0);
  const std::string old_archive = read_file(archive);
  const auto stamp = fs::last_write_time(archive);

  const std::map<std::string, std::string> added = {{"NEW.ZZT", board(100, 300)}, {"NEW.SAV", board(101, 80)}};
  const std::vector<std::string> arguments = {"C:\\KARVO\\world", "NEW.ZZT", "NEW.SAV", "-m", "-ex"};
  // The same start every time, the files' times too, so that the new
  // archive is the same bytes every time.
  const fs::path record = root / "KARVO" / ".WORLD.ZIP.karvo-undo";
  bool first_addition = true;  // the undo record is made by this one, or was made before
  auto start_state = [&] {
    for (const auto& entry : fs::directory_iterator(root / "KARVO")) fs::remove(entry.path());
    if (!first_addition) write_file(record, "");
    write_file(archive, old_archive);
    for (const auto& [name, bytes] : added) {
      write_file(root / "ZZT" / name, bytes);
      fs::last_write_time(root / "ZZT" / name, stamp);
    }
  };
  start_state();
  ASSERT_EQ(test_support::run(pkzip, arguments, options).exit_status, 0);
  const std::string new_archive = read_file(archive);
  ASSERT_NE(new_archive, old_archive);

  for (const bool first : {true, false}) {
  SCOPED_TRACE(first ? "the first addition to the archive" : "a later addition");
  first_addition = first;
  scenarios::kill_at_every_call(
      {"write", "pwrite64", "fsync", "ftruncate", "flock", "unlink"},
      [&](const std::string& call, int nth) {
        start_state();
        return scenarios::run_killed_at_call(call, nth, pkzip, arguments, options);
      },
      [&](bool finished) {
        // Any program that opens the archive next: PKUNZIP, looking for a
        // member it does not hold.
        test_support::run(pkunzip, {"C:\\KARVO\\world", "NOTHERE.ZZT"}, options);
        const std::string left = read_file(archive);
        const bool is_old = left == old_archive, is_new = left == new_archive;
        EXPECT_TRUE(is_old || is_new) << "the archive is neither the old one nor the new";
        if (finished) {
          EXPECT_TRUE(is_new);
        }
        if (is_old) {
          for (const auto& [name, bytes] : added) EXPECT_EQ(read_file(root / "ZZT" / name), bytes) << name;
        }
        // The undo record is emptied with the archive put back or finished:
        // it no longer begins with its mark.
        EXPECT_TRUE(!fs::exists(record) || read_file(record).rfind("KARVOUND", 0) != 0);
      });
  }
}

}  // namespace
