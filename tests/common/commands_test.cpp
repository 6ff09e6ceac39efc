/*
 * Pins down the exact text of the command lines built for the archiver, the shell built-ins and
 * sort, and the errors raised when a line must not be built. One table compares finished lines, a
 * second runs builders that have to fail, and the last test checks both sides of the length limit.
 * In the failing cases error_of turns a build into a number, with 0 expected where nothing is
 * refused.
 */
#include "common/commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/run_time_error.h"
#include "tests/support/error_of.h"

namespace {

using common::archiver_list_arguments;

// The rows also fix who supplies the separators: the archiver directory comes without a final
// backslash and gets one, while the menu directory brings its own. The last argument of copy is
// appended as it stands, so " /y" carries its blank and ">nul" follows the target directly.
TEST(CommandLines, AsTheShellGetsThem) {
  struct Case {
    // Built while the table is being filled, so a builder that throws ends the test before any row
    // is compared.
    std::string built;
    const char* line;
  };
  const Case cases[] = {
      // packing new worlds, new saved games, and back after a game
      {common::pkzip_pack("C:\\PKWARE", archiver_list_arguments("C:\\KARVO\\", "world", "zztzip", "-m")),
       "C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex"},
      {common::pkzip_pack("C:\\PKWARE", archiver_list_arguments("C:\\KARVO\\", "saves", "savzip", "-m")),
       "C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\savzip -m -ex"},
      {common::pkzip_pack("C:\\PKWARE",
                          archiver_list_arguments("C:\\KARVO\\", "saves", "cleanup", "-m -x*.zzt")),
       "C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\cleanup -m -x*.zzt -ex"},
      // arguments without options
      {archiver_list_arguments("C:\\KARVO\\", "world", "zztzip", ""), "C:\\KARVO\\world @C:\\KARVO\\zztzip"},
      // unpacking at a launch
      {common::pkunzip_list("C:\\PKWARE", "C:\\KARVO\\", "saves", "forext"),
       "C:\\PKWARE\\pkunzip C:\\KARVO\\saves @C:\\KARVO\\forext"},
      {common::pkunzip_member_from("C:\\PKWARE", "C:\\KARVO\\", "world", "TOWN.ZZT"),
       "C:\\PKWARE\\pkunzip C:\\KARVO\\world TOWN.ZZT"},
      // the removal utilities' member commands
      {common::pkunzip_member("C:\\PKWARE", "saves SG0012.sav"), "C:\\PKWARE\\pkunzip saves SG0012.sav"},
      {common::pkzip_delete("C:\\PKWARE", "saves SG0012.sav"), "C:\\PKWARE\\pkzip saves SG0012.sav -d"},
      {common::pkzip_delete("C:\\PKWARE", "world town.zzt"), "C:\\PKWARE\\pkzip world town.zzt -d"},
      // shell built-ins
      {common::ren("SG0012.sav", "MYGAME.sav"), "ren SG0012.sav MYGAME.sav"},
      {common::ren("*.war", "*.zip"), "ren *.war *.zip"},  // wildcards are names too
      {common::copy("temp", "saves", " /y"), "copy temp saves /y"},
      {common::copy("temp", "worlds"), "copy temp worlds"},
      {common::copy("worlds", "sorted", ">nul"), "copy worlds sorted>nul"},
      {common::copy("sorted", "worlds", " /y>nul"), "copy sorted worlds /y>nul"},
      {common::dir_listing("C:\\ZZT", "C:\\KARVO\\zztlist"), "dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist"},
      {common::sort_file("C:\\KARVO\\worlds", "C:\\KARVO\\sorted"), "sort <C:\\KARVO\\worlds>C:\\KARVO\\sorted"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.line);
}

using test_support::error_of;

// A blank, tab, redirection sign or pipe inside a name would split or redirect the line, so the
// builder has to throw instead of returning text.
TEST(CommandLines, NamesThatWouldChangeTheCommandAreRefused) {
  // At 123 characters the directory alone would still fit; the rest of the dir line takes it over
  // the limit, which gives code 5 and not the 64 of a bad name.
  const std::string long_dir = "C:\\" + std::string(120, 'A');
  struct Case {
    const char* what;
    // Kept as a function so that the error arises inside error_of, row by row, and not while the
    // table is being filled.
    std::function<void()> build;
    int code;
  };
  const Case cases[] = {
      {"blank in a directory", [] { common::dir_listing("C:\\MY ZZT", "C:\\KARVO\\zztlist"); }, 64},
      {"redirection in a member", [] { common::pkunzip_member("C:\\PKWARE", "world a>b.zzt"); }, 64},
      {"second blank in archive and member", [] { common::pkzip_delete("C:\\PKWARE", "world my town.zzt"); }, 64},
      {"input redirection in a rename", [] { common::ren("a<b", "c"); }, 64},
      {"pipe in a copy target", [] { common::copy("temp", "saves|del", " /y"); }, 64},
      {"tab in the archiver directory", [] { common::pkzip_pack("C:\\PK\tWARE", "x"); }, 64},
      {"blank in the menu directory", [] { archiver_list_arguments("C:\\MY KARVO\\", "world", "zztzip", "-m"); }, 64},
      {"pipe in a sort file", [] { common::sort_file("worlds|x", "sorted"); }, 64},
      // The archiver would read these members as a list file and an option.
      {"member beginning with @", [] { common::pkunzip_member_from("C:\\PKWARE", "C:\\KARVO\\", "world", "@X.ZZT"); }, 64},
      {"member beginning with -", [] { common::pkunzip_member("C:\\PKWARE", "world -D.zzt"); }, 64},
      {"deleted member beginning with -", [] { common::pkzip_delete("C:\\PKWARE", "world -D.zzt"); }, 64},
      {"line of 125 characters", [&] { common::dir_listing(long_dir, "C:\\Z"); }, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.build), c.code) << c.what;
  // The fixed texts of a command are not names: they pass.
  EXPECT_EQ(error_of([] { common::copy("a", "b", " /y>nul"); }), 0);
  // Inside a name, and in a shell rename, "@" and "-" are plain characters.
  EXPECT_EQ(error_of([] { common::pkunzip_member("C:\\PKWARE", "world A-B@C.zzt"); }), 0);
  // The leading "-" that is refused for an archive member is accepted here, so the check belongs
  // to the archiver commands and must not move into one shared by all names.
  EXPECT_EQ(error_of([] { common::ren("SG0001.SAV", "-D.SAV"); }), 0);
}

// Tested on the bare check first, then through a builder, to show that the whole finished line is
// counted and not just the names in it.
TEST(CommandLines, TheLimitIs124Characters) {
  EXPECT_EQ(common::checked_line(std::string(124, 'x')).size(), 124u);
  EXPECT_EQ(error_of([] { common::checked_line(std::string(125, 'x')); }), 5);
  // "dir " + directory + " /b /-p >" + "C:\Z" is 17 characters besides the directory.
  EXPECT_EQ(common::dir_listing(std::string(107, 'A'), "C:\\Z").size(), 124u);
  // One more character in the directory makes 108 + 17 = 125, the first length refused.
  EXPECT_EQ(error_of([] { common::dir_listing(std::string(108, 'A'), "C:\\Z"); }), 5);
}

}  // namespace
