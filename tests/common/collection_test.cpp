// The collection as the lists give it (worlds in order, titles as loading
// resolves them, saved games by world), and the one writer of titles.
#include "common/collection.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/titles_file.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"

namespace {

struct Lists {
  test_support::TempDir dir;
  platform::FileSystem fs{{{'C', dir.path()}}, 'C'};
  void write(const char* name, const std::string& bytes) const { test_support::write_file(dir / name, bytes); }
  std::string read(const char* name) const { return test_support::read_file(dir / name); }
};

TEST(CollectionReader, WorldsInOrderTitlesAsLoadingResolvesThemSavedGamesByWorld) {
  Lists lists;
  lists.write("WORLDS", "WELCOME\r\nTOWN\r\n  caves\r\n\"A,B\"\r\nTOWN\r\n");
  // The last record of a name wins; names compare exactly (CAVES is not
  // caves); a title equal to a name is no name line.
  lists.write("DESC", "TOWN\r\nOld\r\nCAVES\r\nNot this\r\ncaves\r\nDeep, dark\r\n\"A,B\"\r\nAB\r\n"
                      "WELCOME\r\nTOWN\r\nTOWN\r\nThe town\r\n");
  lists.write("SAVES", "town\r\nSG0003\r\nLEVEL2\r\nGONE\r\nSG0004\r\nX\r\nTOWN\r\nSG0005\r\nY\r\n"
                       "\r\nSG0006\r\nEMPTY\r\n");
  const common::Collection c = common::read_collection(lists.fs);
  EXPECT_EQ(c.worlds, (std::vector<std::string>{"WELCOME", "TOWN", "caves", "A,B", "TOWN"}));
  EXPECT_EQ(c.titles, (std::vector<std::string>{"TOWN", "The town", "Deep, dark", "AB", "The town"}));
  // In any case, as the launch finds them; a record of no world (or of an
  // empty name) belongs to none.
  using Indices = std::vector<std::size_t>;
  EXPECT_EQ(c.saved_games_of, (std::vector<Indices>{{}, {0, 2}, {}, {}, {0, 2}}));
  EXPECT_EQ(c.without_world, (Indices{1, 3}));
  EXPECT_EQ(c.find("Caves"), 2u);
  EXPECT_EQ(c.find("FOREST"), std::nullopt);

  // One world read alone gives what the whole collection gives of it; one
  // the list lacks, the title and saved games of its own name.
  const common::Collection with_forest = [&] {
    lists.write("DESC", lists.read("DESC") + "FOREST\r\nGreen\r\n");
    lists.write("SAVES", lists.read("SAVES") + "forest\r\nSG0007\r\nTREE\r\n");
    return common::read_collection(lists.fs);
  }();
  for (const char* name : {"WELCOME", "TOWN", "CAVES", "A,B", "FOREST"}) {
    SCOPED_TRACE(name);
    const common::WorldEntry entry = common::read_world_entry(lists.fs, name);
    std::vector<std::string> savegames;
    for (const auto& record : entry.saved_games) savegames.push_back(record.savegame);
    std::vector<std::string> expected;
    if (const auto i = with_forest.find(name)) {
      EXPECT_EQ(entry.listed, with_forest.worlds[*i]);
      EXPECT_EQ(entry.title, with_forest.titles[*i]);
      for (std::size_t r : with_forest.saved_games_of[*i]) expected.push_back(with_forest.saved_games[r].savegame);
    } else {
      EXPECT_EQ(entry.listed, std::nullopt);
      EXPECT_EQ(entry.title, "Green");
      expected = {"TREE"};
    }
    EXPECT_EQ(savegames, expected);
  }
}

TEST(CollectionReader, AListThatCannotBeReadIsNamed) {
  struct Case {
    const char* worlds;
    const char* desc;  // nullptr: missing
    const char* saves;
    const char* list;
    int code;
  };
  const Case cases[] = {
      {"", "", "W\r\nSG0000\r\nS\r\n", "worlds", 62},
      {"TOWN\r\n", nullptr, "W\r\nSG0000\r\nS\r\n", "desc", 53},
      {"TOWN\r\n", "TOWN\r\n", "W\r\nSG0000\r\nS\r\n", "desc", 62},  // a name line without its title
      {"TOWN\r\n", "", "", "saves", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Lists lists;
    lists.write("WORLDS", c.worlds);
    if (c.desc) lists.write("DESC", c.desc);
    lists.write("SAVES", c.saves);
    // The whole collection, and one world read alone, stop at the same list.
    for (const auto& read : {std::function<void()>([&] { common::read_collection(lists.fs); }),
                             std::function<void()>([&] { common::read_world_entry(lists.fs, "TOWN"); })}) {
      try {
        read();
        ADD_FAILURE() << "read";
      } catch (const common::ListReadError& error) {
        EXPECT_STREQ(error.list(), c.list);
        EXPECT_EQ(error.code(), c.code);
      }
    }
  }
}

// The rule of the title dialog for every writer: the first title of a
// world is a record of its own at the end; a change replaces the title of
// the first record of the name, and loading then shows it.
TEST(TitleWriter, AppendsTheFirstTitleAndReplacesTheFirstRecordOfAName) {
  struct Case {
    const char* why;
    const char* name;
    const char* before;
    const char* after;
    const char* shown = "New";  // the title loading gives the world afterwards
  };
  const Case cases[] = {
      {"no record", "TOWN", "WELCOME\r\nHi\r\n", "WELCOME\r\nHi\r\nTOWN\r\nNew\r\n"},
      {"an empty file", "TOWN", "", "TOWN\r\nNew\r\n"},
      {"a last line without its end", "TOWN", "WELCOME\r\nHi", "WELCOME\r\nHi\r\nTOWN\r\nNew\r\n"},
      {"two records: the first", "TOWN", "TOWN\r\nOld\r\nX\r\nY\r\nTOWN\r\nOlder\r\n",
       "TOWN\r\nNew\r\nX\r\nY\r\nTOWN\r\nOlder\r\n", "Older"},
      {"a title equal to the name", "TOWN", "WELCOME\r\nTOWN\r\nTOWN\r\nOld\r\n", "WELCOME\r\nTOWN\r\nTOWN\r\nNew\r\n"},
      {"a record whose title is empty", "TOWN", "TOWN\r\n\r\n", "TOWN\r\n\r\nTOWN\r\nNew\r\n"},
      {"blanks before the name", "TOWN", "  TOWN\r\nOld\r\n", "  TOWN\r\nOld\r\nTOWN\r\nNew\r\n"},
      {"a name with a comma", "A,B", "\"A,B\"\r\nOld\r\n", "\"A,B\"\r\nNew\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Lists lists;
    lists.write("DESC", c.before);
    EXPECT_TRUE(common::write_title(lists.fs, c.name, "New"));
    EXPECT_EQ(lists.read("DESC"), c.after);
    EXPECT_EQ(common::read_titles(lists.fs, {c.name}).front(), c.shown);
  }
  Lists lists;
  lists.write("DESC", "TOWN\r\nOld\r\n");
  EXPECT_FALSE(common::write_title(lists.fs, "A\"B", "New"));  // no line reads back as it
  EXPECT_EQ(lists.read("DESC"), "TOWN\r\nOld\r\n");
}

}  // namespace
