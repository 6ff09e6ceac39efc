// The DOS names of host folders: 8.3 names as themselves, every other name
// under a generated short name that every DOS operation accepts. Then the
// rules the DOS programs share for the names they are given: wildcards in
// both forms, rename patterns, path components.
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "tests/support/error_of.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::dos_names_of;
using platform::WildcardForm;
using test_support::error_of;
using test_support::read_file;
using test_support::write_file;

// The DOS name each host name of one folder gets.
std::map<std::string, std::string> dos_name_by_host(const std::vector<std::string>& hosts) {
  std::map<std::string, std::string> out;
  for (const auto& [dos, host] : dos_names_of(hosts).host_by_dos) out[host] = dos;
  return out;
}

TEST(DosNames, LongAndOddHostNamesGetShortNames) {
  const std::vector<std::string> hosts = {
      "castleweavia21.zzt",    // long base
      "castleweavia22.zzt",    // the same stem: numbered in sorted order
      "CastleWorld.zzt",       // ... capitals sort first
      "castleweavia21.sav",    // another extension is another stem
      "my world.zzt",          // blanks dropped
      "readme",                // an 8.3 name without a dot stays itself
      "longreadmefile",        // no dot, long
      "town.html",             // extension over three characters
      "caf\xc3\xa9 cr\xc3\xa8me.zzt",  // UTF-8: one "_" a character
      "lat\xe9.zzt",           // a byte of another charset: "_"
      "a<b>|\"c.zzt",          // characters DOS refuses
      "v1.2.zzt",              // dots before the last one
      ".hidden",               // nothing before the dot
      "TOWN.ZZT",              // a DOS name
      "Forest.zzt",            // a DOS name in any case
  };
  const std::map<std::string, std::string> expected = {
      {"castleweavia21.zzt", "CASTLE~2.ZZT"},
      {"castleweavia22.zzt", "CASTLE~3.ZZT"},
      {"CastleWorld.zzt", "CASTLE~1.ZZT"},
      {"castleweavia21.sav", "CASTLE~1.SAV"},
      {"my world.zzt", "MYWORL~1.ZZT"},
      {"readme", "README"},
      {"longreadmefile", "LONGRE~1"},
      {"town.html", "TOWN~1.HTM"},
      {"caf\xc3\xa9 cr\xc3\xa8me.zzt", "CAF_CR~1.ZZT"},
      {"lat\xe9.zzt", "LAT_~1.ZZT"},
      {"a<b>|\"c.zzt", "A_B___~1.ZZT"},
      {"v1.2.zzt", "V1_2~1.ZZT"},
      {".hidden", "~1.HID"},
      {"TOWN.ZZT", "TOWN.ZZT"},
      {"Forest.zzt", "FOREST.ZZT"},
  };
  EXPECT_EQ(dos_name_by_host(hosts), expected);
}

TEST(DosNames, NumbersSkipNamesInUseAndKeepNamesHandedOut) {
  // A real file already holds the first number; past nine the base gives way.
  std::vector<std::string> hosts = {"CASTLE~1.ZZT"};
  for (int i = 0; i < 10; ++i) hosts.push_back("castleweavia" + std::to_string(i) + ".zzt");
  auto names = dos_name_by_host(hosts);
  EXPECT_EQ(names["CASTLE~1.ZZT"], "CASTLE~1.ZZT");
  EXPECT_EQ(names["castleweavia0.zzt"], "CASTLE~2.ZZT");
  EXPECT_EQ(names["castleweavia8.zzt"], "CASTL~10.ZZT");
  EXPECT_EQ(names["castleweavia9.zzt"], "CASTL~11.ZZT");

  // Once the first of a stem has gone, the later ones keep the names they
  // were given, and a newcomer takes the free number.
  auto kept = dos_names_of({"castleweavia22.zzt", "castleweavia20.zzt"}, {{"castleweavia22.zzt", "CASTLE~2.ZZT"}});
  EXPECT_EQ(kept.host_by_dos, (std::map<std::string, std::string>{{"CASTLE~1.ZZT", "castleweavia20.zzt"},
                                                                   {"CASTLE~2.ZZT", "castleweavia22.zzt"}}));
}

TEST(DosNames, NumberedBaseNamesKeepTheFormOfTheName) {
  struct Case {
    const char* base;
    int n;
    const char* name;
  };
  const Case cases[] = {
      {"CASTLE~1", 2, "CASTLE~2"},  // a generated name: its number replaced
      {"TOWN", 1, "TOWN~1"},
      {"ADVENTUR", 1, "ADVENT~1"},  // cut to leave room for the number
      {"CASTL~10", 11, "CASTL~11"},
      {"A~B", 1, "A~B~1"},          // "~" without a number is part of the name
      {"ABCDEFGH", 1234567, "~1234567"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::numbered_base_name(c.base, c.n), c.name) << c.base << " " << c.n;
}

// What a caller learns of a file's host name, and the host name a file
// reached by a made-up name can be given.
TEST(DosNames, HostNamesAndTheDosNameKeptOnTheHost) {
  test_support::TempDir tmp;
  const fs::path c = tmp.path() / "c";
  write_file(c / "Castle Weavia 2.1.zzt", "castle");
  write_file(c / "Town.Zzt", "town");
  write_file(c / "FOREST.ZZT", "forest");
  write_file(c / "Caf\xc3\xa9\x01.zzt", "cafe");
  platform::FileSystem f({{'C', c}}, 'C');

  EXPECT_EQ(f.host_name("\\CASTLE~1.ZZT"), "Castle Weavia 2.1.zzt");
  EXPECT_EQ(f.host_name("\\town.zzt"), "Town.Zzt");
  EXPECT_EQ(f.host_name("\\FOREST.ZZT"), "FOREST.ZZT");
  // In the code page of DOS, a control character as "?".
  EXPECT_EQ(f.host_name("\\CAF__~1.ZZT"), "Caf\x82?.zzt");
  EXPECT_EQ(error_of([&] { f.host_name("\\NONE.ZZT"); }), 53);

  f.keep_dos_name("\\CASTLE~1.ZZT");
  f.keep_dos_name("\\TOWN.ZZT");
  f.keep_dos_name("\\FOREST.ZZT");  // has it already
  EXPECT_EQ(read_file(c / "CASTLE~1.ZZT"), "castle");
  EXPECT_EQ(read_file(c / "TOWN.ZZT"), "town");
  EXPECT_EQ(read_file(c / "FOREST.ZZT"), "forest");
  EXPECT_FALSE(fs::exists(c / "Castle Weavia 2.1.zzt"));
  EXPECT_FALSE(fs::exists(c / "Town.Zzt"));
  EXPECT_EQ(f.host_name("\\CASTLE~1.ZZT"), "CASTLE~1.ZZT");
}

// Every DOS operation reaches a long-named file by its short name; what DOS
// creates keeps its 8.3 name.
TEST(DosNames, EveryFileOperationReachesTheLongNamedFile) {
  test_support::TempDir tmp;
  const fs::path c = tmp.path() / "c";
  write_file(c / "My Games" / "castleweavia21.zzt", "world 1");
  write_file(c / "My Games" / "castleweavia22.zzt", "world 2");
  write_file(c / "My Games" / "castleweavia23.zzt", "world 3");
  platform::FileSystem f({{'C', c}}, 'C');

  f.change_directory("\\mygame~1");
  EXPECT_EQ(f.current_directory(), "\\MYGAME~1");
  EXPECT_EQ(f.to_dos(c / "My Games" / "castleweavia23.zzt")->to_string(), "C:\\MYGAME~1\\CASTLE~3.ZZT");
  EXPECT_EQ(f.resolve_existing("castle~1.zzt"), c / "My Games" / "castleweavia21.zzt");
  EXPECT_EQ(f.resolve_for_create("CASTLE~2.ZZT"), c / "My Games" / "castleweavia22.zzt");

  // Renamed and deleted one by one, as a shell loop over a listing does:
  // each keeps the name it was listed with while its siblings leave.
  f.rename("CASTLE~1.ZZT", "FIRST.ZZT");
  f.remove("CASTLE~2.ZZT");
  EXPECT_EQ(read_file(f.resolve_existing("CASTLE~3.ZZT")), "world 3");
  EXPECT_EQ(read_file(c / "My Games" / "FIRST.ZZT"), "world 1");
  EXPECT_FALSE(fs::exists(c / "My Games" / "castleweavia22.zzt"));
  // Names DOS gives stay 8.3: a long one is refused, not stored.
  EXPECT_EQ(error_of([&] { f.rename("CASTLE~3.ZZT", "castleweavia.zzt"); }), 64);
}

TEST(DosNames, RenamePatternTakesTheSourcesCharactersAtQuestionMarks) {
  struct Case {
    const char* source;
    const char* pattern;
    const char* renamed;
  };
  const Case cases[] = {
      {"TOWN.SAV", "*.HMB", "TOWN.HMB"},     // "*" keeps the whole base name
      {"sg0012.sav", "*.sav", "SG0012.SAV"}, // result in capitals
      {"ABC.TXT", "X?Z.TXT", "XBZ.TXT"},     // "?" takes the character at its position
      {"A.TXT", "X?Z.TXT", "XZ.TXT"},        // ... and nothing where the source has none
      {"WORLD.WAR", "*.ZIP", "WORLD.ZIP"},
      {"README", "*.BAK", "README.BAK"},     // an extension where there was none
      {"TOWN.ZZT", "*", "TOWN"},             // no extension in the pattern drops it
      {"TOWN.ZZT", "NEW*.*", "NEWN.ZZT"},    // fields by position, not by word
      {"A.TXT", "VERYLONGNAME.TEXT", "VERYLONG.TEX"},  // fields of 8 and 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::apply_rename_pattern(c.source, c.pattern), c.renamed) << c.source << " " << c.pattern;
  }
}

// The shell's DIR, REN and COPY lay names out as fields of 8 and 3; the
// archiver matches globs per field. The same pattern can take different
// names in the two ("*" and "*.*" do).
TEST(DosNames, WildcardsMatchByTheirForm) {
  constexpr auto eight_three = WildcardForm::eight_three;
  constexpr auto glob = WildcardForm::glob_per_field;
  struct Case {
    WildcardForm form;
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {eight_three, "TOWN.SAV", "*.sav", true},    // case ignored
      {eight_three, "TOWN.ZZT", "*.SAV", false},
      {eight_three, "TOWN", "*.SAV", false},
      {eight_three, "ABC.TXT", "A?C.TXT", true},
      {eight_three, "AC.TXT", "A?C.TXT", false},   // "?" keeps its position
      {eight_three, "AB.TXT", "AB?.TXT", true},    // ... and matches no character at the end of a field
      {eight_three, "TOWN.ZZT", "*", false},       // "*" alone: names without an extension
      {eight_three, "README", "*", true},
      {eight_three, "TOWN.ZZT", "*.*", true},
      {eight_three, "TOWN.ZZT", "town.zzt", true},

      {glob, "TOWN.ZZT", "*.zzt", true},       // extension compared without regard to case
      {glob, "SG0012.SAV", "*.ZZT", false},    // other extension
      {glob, "TOWN.ZZT.BAK", "*.ZZT", false},  // fields split at the last dot
      {glob, "README", "*.*", true},           // "*.*" takes names without an extension
      {glob, "TOWN.ZZT", "*", true},           // no dot: the whole name
      {glob, "SG0012.SAV", "SG00??.SAV", true},
      {glob, "SG012.SAV", "SG00??.SAV", false},  // "?" is exactly one character
      {glob, "TOWN.ZZT", "T*N.ZZT", true},
      {glob, "TOWNS.ZZT", "T*N.ZZT", false},
      {glob, "TOWN.ZZT", "town.zzt", true},    // plain names match too
      {glob, "README", "*.", true},            // "NAME." means no extension
      {glob, "TOWN.ZZT", "*.", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::matches_wildcard(c.name, c.pattern, c.form), c.matches)
        << (c.form == eight_three ? "8+3 " : "glob ") << c.name << " " << c.pattern;
  }
}

TEST(DosNames, PathsAreCutAfterTheirLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
    const char* last;
  };
  const Case cases[] = {
      {"C:\\KARVO\\WORLDS", "C:\\KARVO\\", "WORLDS"},
      {"C:TOWN.ZZT", "C:", "TOWN.ZZT"},  // a drive's current directory
      {"ZZT/TOWN.ZZT", "ZZT/", "TOWN.ZZT"},
      {"C:\\KARVO\\", "C:\\KARVO\\", ""},
      {"TOWN.ZZT", "", "TOWN.ZZT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::directory_part(c.path), c.directory) << c.path;
    EXPECT_EQ(platform::last_component(c.path), c.last) << c.path;
  }
}

}  // namespace
