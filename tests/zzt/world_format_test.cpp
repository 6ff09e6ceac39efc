// The world generator and reader: the exact bytes of a new one-board world,
// round trips, refusal of damaged files, and the real game's files.
#include "zzt/world_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_support.h"

namespace {

using world_format::make_world;
using world_format::read_world;
using world_format::WorldLayout;

// Goes through unsigned char because plain char may be signed: a stored 0xFF must come out as 255,
// not -1.
int byte_at(const std::string& b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
// Words are stored low byte first and are signed: bytes FF FF join to 0xFFFF, which the cast to
// int16_t turns into -1.
int word_at(const std::string& b, std::size_t i) {
  return static_cast<std::int16_t>(byte_at(b, i) | (byte_at(b, i + 1) << 8));
}

// A type of the test's own, apart from world_format::Tile, so that the decoder below leans on
// nothing from the code it checks.
struct Tile {
  int element, colour;
};

// Decodes the 1500 tiles of the board record starting at `offset`,
// independently of the generator; `end` is left after the last run.
std::vector<Tile> decode_tiles(const std::string& b, std::size_t offset, std::size_t& end) {
  std::vector<Tile> tiles;
  // Skips the 2-byte size word and the 51-byte name field (a length byte and 50 characters). For
  // the first board, at 512, the runs start at 565.
  std::size_t at = offset + 2 + 51;
  // Nothing marks the end of the runs; only the tile total does. A last run that is too long
  // leaves more than 1500 tiles, which the caller's size check catches.
  while (tiles.size() < 1500) {
    // Each run is three bytes: count, element, colour. A count byte of 0 stands for 256 tiles.
    int count = byte_at(b, at) == 0 ? 256 : byte_at(b, at);
    for (int i = 0; i < count; ++i) tiles.push_back({byte_at(b, at + 1), byte_at(b, at + 2)});
    at += 3;
  }
  end = at;
  return tiles;
}

TEST(WorldGenerator, OneBoardWorldIsTheEditorsSmallestBoard) {
  std::string w = make_world({"WELCOME", {"Title screen"}, false});
  // 512 bytes of header and 321 of board: size word 2, name field 51, tile runs 147 (49 runs of
  // 3), board info 86, stat count 2, one stat 33. It is an ASSERT because the fixed offsets below
  // index the string unchecked.
  ASSERT_EQ(w.size(), 833u);

  // Header.
  EXPECT_EQ(word_at(w, 0), -1);   // world type
  EXPECT_EQ(word_at(w, 2), 0);    // boards minus 1
  EXPECT_EQ(word_at(w, 15), 100); // health
  EXPECT_EQ(byte_at(w, 29), 7);
  EXPECT_EQ(w.substr(30, 7), "WELCOME");
  // Everything after the name's last letter is zero, including byte 264, which is set only in a
  // saved game.
  for (std::size_t i = 37; i < 512; ++i) ASSERT_EQ(byte_at(w, i), 0) << "header byte " << i;

  // Board record.
  EXPECT_EQ(word_at(w, 512), 833 - 512 - 2);
  EXPECT_EQ(byte_at(w, 514), 12);
  EXPECT_EQ(w.substr(515, 12), "Title screen");
  std::size_t at = 0;
  auto tiles = decode_tiles(w, 512, at);
  ASSERT_EQ(tiles.size(), 1500u);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 60; ++x) {
      // Tiles run row by row and coordinates start at 1, so the player at (30, 12) is index 11 *
      // 60 + 29 = 689.
      const Tile& t = tiles[static_cast<std::size_t>((y - 1) * 60 + (x - 1))];
      bool border = x == 1 || y == 1 || x == 60 || y == 25;
      if (x == 30 && y == 12) {
        EXPECT_EQ(t.element, 4);
        EXPECT_EQ(t.colour, 0x1F);
      } else if (border) {
        ASSERT_EQ(t.element, 22) << x << "," << y;
        ASSERT_EQ(t.colour, 0x0E) << x << "," << y;
      } else {
        ASSERT_EQ(t.element, 0) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(byte_at(w, at), 255);  // board info: max shots
  // Steps over the board info to the stat count, which, like the board count, is stored minus one.
  at += 86;
  EXPECT_EQ(word_at(w, at), 0);  // one stat
  at += 2;
  EXPECT_EQ(byte_at(w, at + 0), 30);
  EXPECT_EQ(byte_at(w, at + 1), 12);
  EXPECT_EQ(word_at(w, at + 6), 1);    // cycle
  EXPECT_EQ(word_at(w, at + 11), -1);  // follower
  EXPECT_EQ(word_at(w, at + 13), -1);  // leader
  EXPECT_EQ(word_at(w, at + 23), 0);   // no code
  // The stat takes 33 bytes and, having no code, nothing follows it: the record must end exactly
  // where the file does.
  EXPECT_EQ(at + 33, w.size());
}

TEST(WorldGenerator, ReaderGivesBackWhatWasMade) {
  // The limits that must still pass: a 20-character name and 101 boards. One more of either is
  // refused in the next test.
  const std::vector<WorldLayout> cases = {
      {"WELCOME", {"Title screen"}, false},                      // the kit's world
      {"Castle of Doom", world_format::default_board_names(3), false},  // blanks, small letters
      {"TWENTY-CHARACTERS-XX", {"A", "B"}, true},                // the full name field, saved
      {"", {"Title screen"}, false},                             // empty name
      {"BIG", world_format::default_board_names(101), false},    // the most boards the game takes
  };
  for (const auto& given : cases) {
    SCOPED_TRACE(given.name);
    auto info = read_world(make_world(given));
    EXPECT_EQ(info.name, given.name);
    EXPECT_EQ(info.board_count, static_cast<int>(given.board_names.size()));
    EXPECT_EQ(info.board_names, given.board_names);
    EXPECT_EQ(info.saved, given.saved);
  }
}

TEST(WorldGenerator, RefusesWhatDoesNotFitTheFormat) {
  // Each line breaks one limit: a name of 21 characters, no boards, 102 boards, a board name of
  // 51. These are the caller's mistakes, hence invalid_argument and not the reader's FormatError.
  EXPECT_THROW(make_world({std::string(21, 'N'), {"T"}, false}), std::invalid_argument);
  EXPECT_THROW(make_world({"W", {}, false}), std::invalid_argument);
  EXPECT_THROW(make_world({"W", world_format::default_board_names(102), false}), std::invalid_argument);
  EXPECT_THROW(make_world({"W", {std::string(51, 'b')}, false}), std::invalid_argument);
}

TEST(WorldReader, RefusesDamagedFiles) {
  const std::string good = make_world({"TOWN", world_format::default_board_names(2), false});
  // The first board's record is 321 bytes whatever its name, since the name field has a fixed
  // width.
  std::size_t second_board = 512 + 321;
  // Changes one byte in a fresh copy, so each case carries a single fault.
  auto with = [&](std::size_t offset, int value) {
    std::string b = good;
    b[offset] = static_cast<char>(value);
    return b;
  };
  // Some values alter half a word. The first board's size is 319 (0x013F); low byte 60 makes it
  // 0x013C, 316, three bytes short. 0x80 at offset 3 sets the board count's sign bit. The overrun
  // case steps back from the second board over the stat (33), stat count (2), board info (86) and
  // one run (3) to reach the last run's count byte.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty file", ""},
      {"header cut short", good.substr(0, 511)},
      {"header only", good.substr(0, 512)},
      {"second board missing", good.substr(0, second_board)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"cut inside the tiles", good.substr(0, 512 + 100)},
      {"wrong world type", with(0, 0)},
      {"more boards declared than present", with(2, 2)},
      {"negative board count", with(3, 0x80)},
      {"board size beyond the file", with(second_board + 1, 0x7F)},
      {"board too small for its tiles", with(512, 60)},
      // The last run of the first board counts 255 tiles where 1 was left.
      {"a run overrunning the board", with(second_board - 86 - 2 - 33 - 3, 255)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(read_world(bytes), world_format::FormatError);
    // Board 0 is itself sound in some cases, such as the missing second board, yet must be
    // refused: read_board has to check the whole world, not just the board asked for.
    EXPECT_THROW(world_format::read_board(bytes, 0), world_format::FormatError);
  }
}

TEST(WorldReader, ReadsABoardWholeAndRefusesABoardTheWorldLacks) {
  const std::string world = make_world({"TOWN", {"Title screen", "Market"}, false});
  const world_format::Board board = world_format::read_board(world, 1);
  EXPECT_EQ(board.name, "Market");
  ASSERT_EQ(board.tiles.size(), 1500u);
  EXPECT_EQ(board.tile(1, 1), (world_format::Tile{22, 0x0E}));
  EXPECT_EQ(board.tile(60, 25), (world_format::Tile{22, 0x0E}));
  EXPECT_EQ(board.tile(30, 12), (world_format::Tile{4, 0x1F}));
  EXPECT_EQ(board.tile(31, 12), (world_format::Tile{0, 0}));
  EXPECT_FALSE(board.dark);
  ASSERT_EQ(board.stats.size(), 1u);
  EXPECT_EQ(board.stats[0].x, 30);
  EXPECT_EQ(board.stats[0].y, 12);
  EXPECT_EQ(board.stats[0].cycle, 1);
  EXPECT_EQ(board.stats[0].follower, -1);
  // Compares addresses: stat_at must point into the board's own stats, and give null for a tile
  // without one.
  EXPECT_EQ(board.stat_at(30, 12), &board.stats[0]);
  EXPECT_EQ(board.stat_at(31, 12), nullptr);

  // The world holds boards 0 and 1, so 2 is the first number past the end.
  for (int missing : {2, -1, 100}) {
    SCOPED_TRACE(missing);
    EXPECT_THROW(world_format::read_board(world, missing), world_format::FormatError);
  }
}

TEST(WorldReader, SavedGameIsTheWorldWithTheSavedByteSet) {
  std::string world = make_world({"FOREST", world_format::default_board_names(2), false});
  std::string saved = world_format::make_saved_game(world);
  ASSERT_EQ(saved.size(), world.size());
  // Byte 264 of the header is the saved flag; every other byte must stay as it was.
  for (std::size_t i = 0; i < world.size(); ++i)
    if (i != 264) {
      ASSERT_EQ(saved[i], world[i]) << "byte " << i;
    }
  EXPECT_EQ(byte_at(saved, 264), 1);
  // Both ways to a saved game must agree: setting the flag afterwards, or generating the world
  // with it.
  EXPECT_EQ(saved, make_world({"FOREST", world_format::default_board_names(2), true}));
  auto info = read_world(saved);
  EXPECT_TRUE(info.saved);
  EXPECT_EQ(info.name, "FOREST");
}

TEST(WorldReader, ReadsTheRealGamesFiles) {
  auto dir = test_support::fixtures_dir();
  // GTEST_SKIP also returns from the test, so no file is opened when the directory is absent.
  if (dir.empty()) GTEST_SKIP() << "no real game files here";
  struct Case {
    const char* file;
    const char* name;
    int boards;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"DEMO30.ZZT", "DEMO", 16, false},   // file name differs from the header name
      {"TIMMY30.ZZT", "TIMMY", 6, false},
      {"SAVED.SAV", "CAVES", 42, true},    // a saved game names its world
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto info = read_world(test_support::read_file(dir / c.file));
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.board_count, c.boards);
    EXPECT_EQ(info.board_names.size(), static_cast<std::size_t>(c.boards));
    EXPECT_EQ(info.saved, c.saved);
  }
}

}  // namespace
