/*
 * Checks the world name field in the header of worlds and saved games: a length byte at offset 29,
 * then the characters from offset 30. Made-up headers filled with 0xAA go through temporary files,
 * so a byte written outside the field shows up in a comparison. Reading is tried on whole and cut
 * files and on real game files where these are present; writing is checked for what it changes,
 * what it leaves and what it refuses.
 */
#include "common/world_name.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "tests/support/test_support.h"

namespace {

// A header of `size` bytes, every byte 0xAA except the name field.
std::string header(std::size_t size, const std::string& name, std::size_t declared) {
  std::string bytes(size, '\xAA');
  // `declared` is apart from the name's real length so that the two can disagree. A size under 30
  // has no length byte, and a small size cuts the name: 33 bytes hold only "TOW" while 4 is
  // declared.
  if (size >= 30) bytes[29] = static_cast<char>(declared);
  for (std::size_t i = 0; i < name.size() && 30 + i < size; ++i) bytes[30 + i] = name[i];
  return bytes;
}

class WorldNameField : public ::testing::Test {
 protected:
  test_support::TempDir dir;  // before fs, which maps drive C: onto it
  platform::FileSystem fs{{{'C', dir.path()}}, 'C'};
};

TEST_F(WorldNameField, Reading) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;  // empty with code
    int code;
  };
  const Case cases[] = {
      {"a name", header(512, "TOWN", 4), "TOWN", 0},
      {"length 0 takes no further bytes", header(30, "", 0), "", 0},
      {"length byte only counts", header(512, "CODERED1XY", 8), "CODERED1", 0},
      {"name ends exactly at the file end", header(34, "TOWN", 4), "TOWN", 0},
      {"file shorter than its name", header(33, "TOWN", 4), "", 62},
      {"file without the length byte", header(29, "", 0), "", 62},
      {"the longest name a length byte declares", header(300, std::string(255, 'N'), 255), std::string(255, 'N'), 0},
  };
  for (const auto& c : cases) {
    test_support::write_file(dir / "W.ZZT", c.bytes);
    platform::ByteFile file(fs, "w.zzt");
    try {
      EXPECT_EQ(common::read_world_name(file), c.name) << c.what;
      // Reached only when nothing was thrown, so a case that expects error 62 fails here if the
      // read succeeds.
      EXPECT_EQ(c.code, 0) << c.what;
    } catch (const platform::RunTimeError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
    // The same name out of the bytes a whole read of the file gave.
    const std::string head = c.bytes.substr(0, common::world_header_size);
    // This form gets only the start of the file and the file's full size. Where read_world_name
    // throws, it must give nullopt.
    const auto name = common::world_name_in(head, c.bytes.size());
    EXPECT_EQ(name, c.code == 0 ? std::optional<std::string>(c.name) : std::nullopt) << c.what;
  }
}

TEST(WorldNameOfGameFiles, RealWorldAndSavedGame) {
  auto fixtures = test_support::fixtures_dir();
  if (fixtures.empty()) GTEST_SKIP() << "no game files";
  platform::FileSystem fs({{'C', fixtures}}, 'C');  // read in place, never copied
  struct Case {
    const char* file;
    const char* name;
  };
  const Case cases[] = {{"demo30.zzt", "DEMO"}, {"timmy30.zzt", "TIMMY"}, {"saved.sav", "CAVES"}};
  for (const auto& c : cases) {
    platform::ByteFile file(fs, c.file);
    EXPECT_EQ(common::read_world_name(file), c.name) << c.file;
  }
}

TEST_F(WorldNameField, WritingChangesOnlyTheField) {
  struct Case {
    const char* what;
    std::string old_name;
    std::string new_name;
    std::string field;  // positions 30 to 50 afterwards
  };
  // The literals are split after each \x escape because a hex escape would take in following
  // letters such as the C of "CR". The length 5 is given for "\x00TOWN" because the string would
  // otherwise end at its first byte. In the first case "CR" covers "CO" and "DERED12345" stays
  // behind it.
  const Case cases[] = {
      {"shorter name leaves the old tail", "CODERED12345", "CR",
       std::string("\x02" "CRDERED12345") + std::string(8, '\xAA')},
      {"empty name writes only the length", "TOWN", "", std::string("\x00" "TOWN", 5) + std::string(16, '\xAA')},
      {"twenty characters fill the field", "", "ABCDEFGHIJKLMNOPQRST",
       std::string("\x14" "ABCDEFGHIJKLMNOPQRST")},
      {"case is kept", "TOWN", "town", std::string("\x04" "town") + std::string(16, '\xAA')},
  };
  for (const auto& c : cases) {
    auto before = header(600, c.old_name, c.old_name.size());
    test_support::write_file(dir / "S.SAV", before);
    {
      platform::ByteFile file(fs, "s.sav");
      common::write_world_name(file, c.new_name);
      EXPECT_EQ(common::read_world_name(file), c.new_name) << c.what;
      file.close();
    }
    auto after = test_support::read_file(dir / "S.SAV");
    ASSERT_EQ(after.size(), before.size()) << c.what;
    EXPECT_EQ(after.substr(0, 29), before.substr(0, 29)) << c.what;
    // The 21 bytes are the length byte and the 20 characters of room, at offsets 29 to 49.
    EXPECT_EQ(after.substr(29, 21), c.field) << c.what;
    EXPECT_EQ(after.substr(50), before.substr(50)) << c.what;
  }
}

TEST_F(WorldNameField, NameLongerThanTheFieldIsRefusedUntouched) {
  auto before = header(600, "TOWN", 4);
  test_support::write_file(dir / "S.SAV", before);
  platform::ByteFile file(fs, "s.sav");
  try {
    // One character more than the field's 20. Error 5 has to come before anything is written, the
    // length byte included, since the whole file is compared below.
    common::write_world_name(file, std::string(21, 'X'));
    ADD_FAILURE() << "a 21-character name was written";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  file.close();
  EXPECT_EQ(test_support::read_file(dir / "S.SAV"), before);
}

}  // namespace
