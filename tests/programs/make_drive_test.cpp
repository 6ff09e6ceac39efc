// scripts/make-drive: the drive's layout, the programs in place, and the
// installation's files byte for byte, not yet set up.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <vector>

#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

namespace fs = std::filesystem;

// A ZIP's only member, through Info-ZIP's unzip: its listing and its bytes.
struct ZipMember {
  std::string listing;
  std::string bytes;
};

ZipMember unzip_member(const fs::path& zip, const std::string& member) {
  return {test_support::run("/usr/bin/unzip", {"-l", zip.string()}).output,
          test_support::run("/usr/bin/unzip", {"-p", zip.string(), member}).output};
}

TEST(MakeDrive, LaysOutTheDriveWithTheDeliveredKit) {
  test_support::TempDir tmp;
  fs::path drive = tmp / "drive";
  test_support::make_drive(drive);

  // Programs: each one the build has made is in its place.
  ASSERT_TRUE(fs::exists(test_support::bin_dir() / "zzt"));
  for (const auto& [built, placed] : test_support::drive_programs()) {
    SCOPED_TRACE(placed);
    if (!fs::exists(test_support::bin_dir() / built)) continue;  // not written yet
    ASSERT_TRUE(fs::exists(drive / placed));
    EXPECT_EQ(test_support::read_file(drive / placed), test_support::read_file(test_support::bin_dir() / built));
    EXPECT_NE(fs::status(drive / placed).permissions() & fs::perms::owner_exec, fs::perms::none);
  }

  // The installation's text files: CR LF line ends, nothing after the last.
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"EXCLUDE", "NO-WORLD-EXCLUDED\r\n"},  // names no world: longer than any base name
      {"LASTSG", " 1 \r\n"},                 // saved game 0 is taken
      {"WORLDS", "WELCOME\r\n"},
      {"DESC", "WELCOME\r\nWelcome to Karvo\r\n"},
      {"SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\n"},
  };
  for (const auto& [name, bytes] : texts) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(drive / "KARVO" / name));
    EXPECT_EQ(test_support::read_file(drive / "KARVO" / name), bytes);
  }

  // The archives, still under their delivered extension.
  std::string welcome = world_format::make_world({"WELCOME", {"Title screen"}, false});
  auto world = unzip_member(drive / "KARVO" / "WORLD.WAR", "WELCOME.ZZT");
  EXPECT_NE(world.listing.find("WELCOME.ZZT"), std::string::npos) << world.listing;
  EXPECT_NE(world.listing.find("1 file"), std::string::npos) << world.listing;
  EXPECT_EQ(world.bytes, welcome);
  auto saves = unzip_member(drive / "KARVO" / "SAVES.WAR", "SG0000.SAV");
  EXPECT_NE(saves.listing.find("SG0000.SAV"), std::string::npos) << saves.listing;
  EXPECT_NE(saves.listing.find("1 file"), std::string::npos) << saves.listing;
  EXPECT_EQ(saves.bytes, world_format::make_saved_game(welcome));
  auto info = world_format::read_world(saves.bytes);
  EXPECT_EQ(info.name, "WELCOME");
  EXPECT_TRUE(info.saved);

  // Not yet set up.
  for (const char* name : {"KARVO.CFG", "KARVO.BAT", "WORLD.ZIP", "SAVES.ZIP"})
    EXPECT_FALSE(fs::exists(drive / "KARVO" / name)) << name;
}

TEST(MakeDrive, ASecondRunKeepsTheUsersFiles) {
  test_support::TempDir tmp;
  fs::path drive = tmp / "drive";
  test_support::make_drive(drive);
  // The user has played (a world indexed) and put the real game in place.
  test_support::write_file(drive / "KARVO" / "WORLDS", "WELCOME\r\nTOWN\r\n");
  fs::rename(drive / "KARVO" / "WORLD.WAR", drive / "KARVO" / "world.zip");
  std::string real_game = "MZ\x90 a DOS program";
  test_support::write_file(drive / "ZZT" / "ZZT.EXE", real_game);
  std::string real_pkzip = "MZ\x90 the real PKZIP";
  test_support::write_file(drive / "PKWARE" / "PKZIP.EXE", real_pkzip);

  test_support::make_drive(drive);
  EXPECT_EQ(test_support::read_file(drive / "KARVO" / "WORLDS"), "WELCOME\r\nTOWN\r\n");
  EXPECT_FALSE(fs::exists(drive / "KARVO" / "WORLD.WAR"));  // no second world archive
  EXPECT_EQ(test_support::read_file(drive / "ZZT" / "ZZT.EXE"), real_game);
  EXPECT_EQ(test_support::read_file(drive / "PKWARE" / "PKZIP.EXE"), real_pkzip);  // DOS programs stay
}

// A program of Karvo's own brought up to date: a run killed at the instant
// its file changes (the window closed while karvo starts) leaves either
// the old program or the new one whole, never a cut copy, which would be
// kept from then on (it still carries the mark, or no longer does) and
// fail at every start.
TEST(MakeDrive, AProgramBroughtUpToDateIsNeverLeftCutByAKill) {
  test_support::TempDir tmp;
  fs::path drive = tmp / "drive";
  test_support::make_drive(drive);
  const fs::path target = drive / "KARVO" / "KARVOEXE.EXE";
  const std::string fresh = test_support::read_file(target);
  const std::string stale = fresh + "an older build";
  test_support::write_file(target, stale);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  const std::string script = (test_support::source_dir() / "scripts" / "make-drive").string();
  const std::string build = "KARVO_BUILD_DIR=" + test_support::bin_dir().parent_path().string();
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  env_strings.push_back(build);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bash = "/bin/bash";
  std::string root = drive.string();
  char* argv[] = {bash.data(), const_cast<char*>(script.c_str()), root.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, "/bin/bash", nullptr, &attributes, argv, envp.data()), 0);
  posix_spawnattr_destroy(&attributes);
  // The first change of the file, seen as soon as it happens, and the kill.
  bool changed = false;
  for (long polls = 0; polls < 200'000'000 && !changed; ++polls) {
    struct stat now {};
    if (::stat(target.c_str(), &now) != 0 || now.st_ino != before.st_ino || now.st_size != before.st_size ||
        now.st_mtim.tv_nsec != before.st_mtim.tv_nsec || now.st_mtim.tv_sec != before.st_mtim.tv_sec)
      changed = true;
    if (!changed && polls % 1000 == 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) break;
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(changed) << "make-drive never brought the program up to date";
  const std::string left = fs::exists(target) ? test_support::read_file(target) : "<missing>";
  EXPECT_TRUE(left == fresh || left == stale) << "a cut program of " << left.size() << " bytes is left";

  // The next run completes the update and leaves nothing of the killed one.
  test_support::make_drive(drive);
  EXPECT_EQ(test_support::read_file(target), fresh);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(drive / "KARVO")) names.push_back(entry.path().filename());
  for (const auto& name : names) EXPECT_EQ(name.find("karvo-new"), std::string::npos) << name;
}

}  // namespace
