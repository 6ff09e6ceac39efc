// brandove on a set-up drive: the WELCOME refusal, every matching entry
// removed with the member named as typed, the refusal when the world's file
// is not surely unpacked, names that match nothing, and the colours it
// leaves.
#include <gtest/gtest.h>

#include "tests/utilities/utility_drive.h"

namespace {

using utility_test::cells;
using utility_test::UtilityDrive;
using utility_test::UtilityRun;

// TOWN stands twice in the list.
const std::string worlds = "TOWN\r\nWELCOME\r\nTOWN\r\nCITY\r\n";
const std::vector<std::string> all_members = {"CITY.ZZT", "TOWN.ZZT", "WELCOME.ZZT"};

struct Drive : UtilityDrive {
  Drive() {
    set_up();
    write("WORLDS", worlds);
    make_archive("WORLD.ZIP",
                 {{"CITY.ZZT", "city world"}, {"TOWN.ZZT", "town world"}, {"WELCOME.ZZT", "welcome world"}});
  }
  UtilityRun brandove(const std::string& keys) const { return run_utility("BRANDOVE.EXE", keys); }
};

TEST(WorldRemover, RefusesTheWelcomeWorldBeforeOpeningAnything) {
  const char* answers[] = {"welcome", "WELCOME", "  Welcome  "};
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    Drive drive;
    auto run = drive.brandove(std::string(answer) + "\r");
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    const auto rows = run.rows();
    EXPECT_EQ(rows[0], std::string(26, ' ') + "Karvo world clearing utility");
    EXPECT_EQ(rows[1], "This program will remove worlds from karvo.");
    EXPECT_EQ(rows[2], "Enter the filename of the world");
    EXPECT_EQ(rows[4], "You cannot remove the WELCOME world.");
    EXPECT_EQ(drive.read("WORLDS"), worlds);
    EXPECT_FALSE(drive.exists("TEMP"));
    EXPECT_EQ(drive.members("WORLD.ZIP"), all_members);
  }
}

TEST(WorldRemover, RemovesEveryMatchingEntryWithTheMemberNamedAsTyped) {
  Drive drive;
  // The name, then one key for "Press a key...".
  auto run = drive.brandove("town\rk");
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.read("WORLDS"), "WELCOME\r\nCITY\r\n");
  EXPECT_EQ(drive.read("TEMP"), "WELCOME\r\nCITY\r\n");
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"CITY.ZZT", "WELCOME.ZZT"}));
  EXPECT_EQ(drive.read("TOWN.ZZT"), "town world");
  // Moved out once, with the name as typed.
  EXPECT_EQ(run.count_rows("C:\\PKWARE\\pkunzip world town.zzt"), 1);
  EXPECT_EQ(run.count_rows("Press a key..."), 1);
  EXPECT_EQ(run.count_rows("Your world is in the C:\\KARVO directory"), 1);
  // Left in 1 on 15 by the archive step: the closing message and what follows.
  const int closing = run.row_of("Your world is in the C:\\KARVO directory");
  EXPECT_EQ(run.attributes(closing, 10), cells("71", 10));
  const int press = run.row_of("Press a key...");
  EXPECT_EQ(run.attributes(press, 14), cells("0F", 14));
  const auto rows = run.rows();
  for (int i = closing - 4; i < closing - 1; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)], "");
}

TEST(WorldRemover, RefusesWhenTheUnpackDoesNotSurelyGiveTheArchivedWorld) {
  struct Case {
    const char* why;
    bool older_copy_here;  // an older TOWN.ZZT lies in the menu directory
    bool damaged;          // the archive's TOWN.ZZT fails its check
    const char* message;
    bool cut_short = false;  // the archive lost its central directory
  };
  const Case cases[] = {
      {"an older copy is here", true, false,
       "TOWN.ZZT is already here; the archive's copy would not replace it."},
      {"the member is damaged", false, true, "TOWN.ZZT could not be unpacked, so the archive keeps it."},
      {"the archive is cut short", false, false, "WORLD.ZIP cannot be read: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Drive drive;
    if (c.older_copy_here) drive.write("town.zzt", "older town");
    if (c.damaged) {
      // The member is stored as it is: one changed byte fails its CRC.
      std::string archive = drive.read("WORLD.ZIP");
      const auto at = archive.find("town world");
      ASSERT_NE(at, std::string::npos);
      archive[at + 1] = 'O';
      drive.write("WORLD.ZIP", archive);
    }
    if (c.cut_short) {
      const std::string archive = drive.read("WORLD.ZIP");
      drive.write("WORLD.ZIP", archive.substr(0, archive.find("PK\x01\x02")));
    }
    const std::string archive = drive.read("WORLD.ZIP");
    // "n" would answer an overwrite question; "k" a key wait.
    auto run = drive.brandove("town\rnk");
    EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
    EXPECT_TRUE(run.shows(c.message));
    EXPECT_TRUE(run.shows("Nothing was removed."));
    EXPECT_FALSE(run.shows("Your world is in"));
    EXPECT_EQ(drive.read("WORLDS"), worlds);
    EXPECT_EQ(drive.read("WORLD.ZIP"), archive);
    if (c.older_copy_here) {
      EXPECT_EQ(drive.read("town.zzt"), "older town");
    } else {
      EXPECT_FALSE(drive.exists("TOWN.ZZT"));
    }
  }
}

// A world in the list that the archive does not hold (what a run killed
// after deleting the member leaves): PKUNZIP finds nothing to extract, so
// nothing can be lost, and the entry leaves the list.
TEST(WorldRemover, AWorldTheArchiveLacksLeavesTheList) {
  Drive drive;
  drive.make_archive("WORLD.ZIP", {{"CITY.ZZT", "city world"}});
  const std::string archive = drive.read("WORLD.ZIP");
  auto run = drive.brandove("town\rk");
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.read("WORLDS"), "WELCOME\r\nCITY\r\n");
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"CITY.ZZT"}));
  EXPECT_FALSE(drive.exists("TOWN.ZZT"));
  EXPECT_EQ(run.count_rows("Your world is in the C:\\KARVO directory"), 1);
}

// A list entry holding a wildcard (edited by hand) names a pattern to the
// archiver, which would unpack and delete every member it matches.
TEST(WorldRemover, AWorldNameThatIsAPatternIsRefused) {
  Drive drive;
  drive.write("WORLDS", "T*\r\nWELCOME\r\n");
  drive.make_archive("WORLD.ZIP", {{"T*.ZZT", "a world named so"}, {"TOWN.ZZT", "town world"}, {"WELCOME.ZZT", "welcome world"}});
  const std::string archive = drive.read("WORLD.ZIP");
  auto run = drive.brandove("t*\rk");
  EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
  EXPECT_TRUE(run.shows("T*.ZZT is a pattern: the archiver would take every member it matches."));
  EXPECT_TRUE(run.shows("Nothing was removed."));
  EXPECT_EQ(drive.read("WORLD.ZIP"), archive);
  EXPECT_EQ(drive.read("WORLDS"), "T*\r\nWELCOME\r\n");
  EXPECT_FALSE(drive.exists("TOWN.ZZT"));
}

// A name that is no entry removes nothing, and says so, status 1: the
// list, the archive and an old temp stay as they were.
TEST(WorldRemover, ANameMatchingNoEntryIsRefused) {
  struct Case {
    const char* answer;
    const char* line;
  };
  const Case cases[] = {
      {"TOWN.ZZT", "TOWN.ZZT is not in the world list; nothing was removed."},  // no extension in an entry
      {"", " is not in the world list; nothing was removed."},  // no empty line in the list
      {"nowhere", "NOWHERE is not in the world list; nothing was removed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Drive drive;
    drive.write("TEMP", "an older temp");
    auto run = drive.brandove(std::string(c.answer) + "\r");
    EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
    EXPECT_TRUE(run.shows(c.line));
    EXPECT_EQ(drive.read("WORLDS"), worlds);
    EXPECT_EQ(drive.read("TEMP"), "an older temp");
    EXPECT_EQ(drive.members("WORLD.ZIP"), all_members);
    EXPECT_FALSE(run.shows("pkunzip"));
    EXPECT_FALSE(run.shows("file(s) copied"));
    EXPECT_EQ(run.attributes(run.row_of(c.line), 24), cells("07", 24));  // 7 on 0, as DOS leaves it
  }
}

TEST(WorldRemover, AnEmptyListEndsWithTheFatalErrorReport) {
  Drive drive;
  drive.write("WORLDS", "");
  auto run = drive.brandove("TOWN\r\r");
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_TRUE(run.shows("Input past end of file in module BRANDOVE at address "));
  EXPECT_EQ(drive.members("WORLD.ZIP"), all_members);
}

}  // namespace
