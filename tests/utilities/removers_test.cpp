// What both removers do alike, each case run for quintel and brandove on a
// set-up drive: they refuse while a launched world is out, finish when the
// archive is missing, take a file that an earlier run left for their own,
// and refuse a member name that the archive holds twice. Checked on the
// screen, the list, the archive's bytes and the files of the menu directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/utilities/utility_drive.h"

namespace {

using utility_test::UtilityDrive;
using utility_test::UtilityRun;

// One remover, the removal it is asked for, and what it changes.
struct Remover {
  const char* name;
  const char* program;
  const char* keys;  // the answers that remove the entry, and a key for "Press a key..."
  const char* list;  // the list the entry leaves
  std::string list_before;
  std::string list_after;
  const char* archive;
  const char* member;   // the member taken out, under the name it leaves the archive with
  const char* left_as;  // the file the removal leaves in the menu directory
  const char* closing;  // the closing message of a removal
};

const std::string saves_index = "TOWN\r\nSG0012\r\nMYGAME\r\nCITY\r\nSG0014\r\nCITYSAV\r\n";
const std::string world_list = "TOWN\r\nWELCOME\r\nCITY\r\n";

const Remover removers[] = {
    {"quintel", "QUINTEL.EXE", "12\rYES\rk", "SAVES", saves_index, "CITY\r\nSG0014\r\nCITYSAV\r\n", "SAVES.ZIP",
     "SG0012.SAV", "MYGAME.SAV", "Your save game file is in the C:\\KARVO directory: C:\\KARVO\\MYGAME.SAV"},
    {"brandove", "BRANDOVE.EXE", "town\rk", "WORLDS", world_list, "WELCOME\r\nCITY\r\n", "WORLD.ZIP", "TOWN.ZZT",
     "TOWN.ZZT", "Your world is in the C:\\KARVO directory"},
};

// The member's bytes, and the member that stays.
const std::string member_bytes = "the member taken out";
const std::string other_bytes = "the member that stays";

struct Drive : UtilityDrive {
  explicit Drive(const Remover& remover) : remover(remover) {
    set_up();
    write(remover.list, remover.list_before);
    make_archive(remover.archive, {{remover.member, member_bytes}, {"OTHER.DAT", other_bytes}});
  }
  UtilityRun remove() const { return run_utility(remover.program, remover.keys); }
  // Nothing but what the program may leave (temp) changed.
  void expect_unchanged(const std::string& archive_before) const {
    EXPECT_EQ(read(remover.list), remover.list_before);
    EXPECT_EQ(read(remover.archive), archive_before);
  }
  const Remover& remover;
};

TEST(Removers, WhileALaunchedWorldIsOutBothRefuseAtOnce) {
  for (const auto& remover : removers) {
    SCOPED_TRACE(remover.name);
    Drive drive(remover);
    drive.write("CLEANUP", "CITY.ZZT\r\nSG0014.SAV\r\n");
    const std::string archive = drive.read(remover.archive);
    auto run = drive.remove();
    EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
    EXPECT_TRUE(run.shows("A world is still out of the archives: the last game was not packed back."));
    EXPECT_TRUE(run.shows("Start KARVO first, then run this program again."));
    EXPECT_TRUE(run.shows("Nothing was removed."));
    // At once: no question was asked.
    EXPECT_FALSE(run.shows("?"));
    drive.expect_unchanged(archive);
    EXPECT_FALSE(drive.exists("TEMP"));
    EXPECT_FALSE(drive.exists(remover.member));
    EXPECT_FALSE(drive.exists(remover.left_as));
    EXPECT_EQ(drive.read("CLEANUP"), "CITY.ZZT\r\nSG0014.SAV\r\n");
  }
}

// Nothing exists to lose: the entry leaves the list, and the player is told
// the archive is missing rather than that the file is here.
TEST(Removers, WithTheArchiveMissingTheRemovalFinishes) {
  for (const auto& remover : removers) {
    SCOPED_TRACE(remover.name);
    Drive drive(remover);
    std::filesystem::remove(drive.karvo() / remover.archive);
    auto run = drive.remove();
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(drive.read(remover.list), remover.list_after);
    EXPECT_TRUE(run.shows(std::string(remover.archive) + " is missing, so it holds no " + remover.member +
                          " to take out."))
        << run.result.output;
    EXPECT_FALSE(run.shows(remover.closing));
    EXPECT_FALSE(run.shows("could not be unpacked"));
    EXPECT_FALSE(run.shows("File not found"));
    // No archive is made on the way, and no file appears.
    EXPECT_FALSE(drive.exists(remover.archive));
    EXPECT_FALSE(drive.exists(remover.member));
    EXPECT_FALSE(drive.exists(remover.left_as));
  }
}

// A file of the member's name that an earlier run, cut off, left in the
// menu directory: while the archive still holds the member, the file is
// the earlier run's when it holds the member's bytes; once the archive no
// longer holds it, the file under the name the list still names is. The
// removal then finishes without asking; a file of other bytes beside the
// archived member is the player's, and stops it.
TEST(Removers, AFileAnEarlierRunLeftIsTakenForTheirOwn) {
  struct Case {
    const char* what;
    bool member_still_archived;
    std::string file_bytes;
    bool finishes;
  };
  const Case cases[] = {
      {"killed after the unpack", true, member_bytes, true},
      {"killed after the delete", false, member_bytes, true},
      {"killed after the delete, the file changed since", false, "changed since", true},
      // The bytes decide, not the length.
      {"another file as long as the member", true, std::string(member_bytes.size(), 'x'), false},
  };
  for (const auto& remover : removers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(remover.name) + ": " + c.what);
      Drive drive(remover);
      if (!c.member_still_archived) drive.make_archive(remover.archive, {{"OTHER.DAT", other_bytes}});
      drive.write(remover.member, c.file_bytes);
      const std::string archive = drive.read(remover.archive);
      // "n" would answer an overwrite question.
      auto run = drive.run_utility(remover.program, std::string(remover.keys) + "n");
      if (c.finishes) {
        EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
        EXPECT_EQ(drive.read(remover.list), remover.list_after);
        EXPECT_EQ(drive.members(remover.archive), (std::vector<std::string>{"OTHER.DAT"}));
        EXPECT_EQ(drive.member(remover.archive, "OTHER.DAT"), other_bytes);
        EXPECT_EQ(drive.exists(remover.left_as) ? drive.read(remover.left_as) : "(none)", c.file_bytes);
        EXPECT_TRUE(run.shows(remover.closing));
        EXPECT_FALSE(run.shows("Overwrite"));
      } else {
        EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
        EXPECT_TRUE(run.shows(std::string(remover.member) +
                              " is already here; the archive's copy would not replace it."));
        EXPECT_TRUE(run.shows("Move or rename that file, then run this program again."));
        drive.expect_unchanged(archive);
        EXPECT_EQ(drive.read(remover.member), c.file_bytes);
      }
    }
  }
}

// An archive the archiver cannot write (here an immutable one): the delete
// leaves the member in it, so the list stays as it was, the copy unpacked
// here goes again (the archive's), and the line says why, status 1.
TEST(Removers, ADeleteThatFailsRemovesNothing) {
  for (const auto& remover : removers) {
    SCOPED_TRACE(remover.name);
    Drive drive(remover);
    const std::string archive = drive.read(remover.archive);
    const auto archive_file = drive.karvo() / remover.archive;
    if (test_support::run("/usr/bin/chattr", {"+i", archive_file.string()}).exit_status != 0)
      GTEST_SKIP() << "chattr +i needs root and a file system that keeps the flag";
    auto run = drive.remove();
    test_support::run("/usr/bin/chattr", {"-i", archive_file.string()});
    EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
    EXPECT_TRUE(run.shows(std::string(remover.archive) + " cannot be written: Operation not permitted. Nothing was removed."));
    EXPECT_FALSE(run.shows(remover.closing));
    drive.expect_unchanged(archive);
    EXPECT_FALSE(drive.exists(remover.member));
    EXPECT_FALSE(drive.exists(remover.left_as));
  }
}

// The member an archive holds alone: the delete leaves no member, and the
// removal finishes.
TEST(Removers, TheOnlyMemberOfAnArchiveIsTakenOut) {
  for (const auto& remover : removers) {
    SCOPED_TRACE(remover.name);
    Drive drive(remover);
    drive.make_archive(remover.archive, {{remover.member, member_bytes}});
    auto run = drive.remove();
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(drive.read(remover.list), remover.list_after);
    if (drive.exists(remover.archive)) {
      const auto members = drive.members(remover.archive);
      EXPECT_EQ(std::count(members.begin(), members.end(), remover.member), 0);
    }
    EXPECT_EQ(drive.read(remover.left_as), member_bytes);
    EXPECT_TRUE(run.shows(remover.closing));
  }
}

// Another tool packed one name twice, in two cases: the unpack would give
// one of them and the delete take both, so the other would be lost.
TEST(Removers, AMemberNameTheArchiveHoldsTwiceIsRefused) {
  for (const auto& remover : removers) {
    SCOPED_TRACE(remover.name);
    Drive drive(remover);
    std::string small = remover.member;
    for (auto& c : small) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    drive.make_archive(remover.archive,
                       {{remover.member, member_bytes}, {small, "the same name in small letters"}, {"OTHER.DAT", other_bytes}});
    const std::string archive = drive.read(remover.archive);
    auto run = drive.run_utility(remover.program, std::string(remover.keys) + "n");
    EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
    EXPECT_TRUE(run.shows(std::string(remover.archive) + " holds " + remover.member +
                          " more than once, in different cases."))
        << run.result.output;
    EXPECT_TRUE(run.shows("Nothing was removed."));
    EXPECT_FALSE(run.shows("pkunzip"));
    drive.expect_unchanged(archive);
    EXPECT_FALSE(drive.exists(remover.member));
    EXPECT_FALSE(drive.exists(remover.left_as));
  }
}

}  // namespace
