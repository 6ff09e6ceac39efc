/*
 * Checks that saves records survive a trip through a file and that saved game ids convert to and
 * from numbers. The raw bytes are compared before the records are read back, so a writer and a
 * reader that changed in the same way would still fail.
 */
#include "common/saves_index.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

TEST(SavesIndex, RecordsReadBackAsWritten) {
  test_support::TempDir dir;
  platform::FileSystem fs{{{'C', dir.path()}}, 'C'};
  {
    platform::TextOutput out(fs, "saves", platform::TextOutput::Mode::replace);
    common::write_saves_record(out, {"Town", "SG0000", "FIRST"});
    common::write_saves_record(out, {"CAVES", "SG0012", "DEEP"});
    out.close();
  }
  EXPECT_EQ(test_support::read_file(dir / "SAVES"),
            "Town\r\nSG0000\r\nFIRST\r\nCAVES\r\nSG0012\r\nDEEP\r\n");
  platform::TextInput in(fs, "saves");
  const auto first = common::read_saves_record(in);
  const auto second = common::read_saves_record(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(first.world + "|" + first.id + "|" + first.savegame, "Town|SG0000|FIRST");
  EXPECT_EQ(second.world + "|" + second.id + "|" + second.savegame, "CAVES|SG0012|DEEP");
}

TEST(SavesIndex, IdForms) {
  EXPECT_EQ(common::saved_game_digits(0), "0000");
  EXPECT_EQ(common::saved_game_id(12), "SG0012");
  EXPECT_EQ(common::saved_game_id(9999), "SG9999");
  // The three results fit a number taken from the last four characters: "0012" gives 12, "SG12"
  // starts with a letter and gives 0.
  EXPECT_EQ(common::saved_game_id_number("SG0012"), 12);
  EXPECT_EQ(common::saved_game_id_number("SG12"), 0);  // "SG12" is not a number
  EXPECT_EQ(common::saved_game_id_number("12"), 12);
}

}  // namespace
