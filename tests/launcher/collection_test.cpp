// `karvo add` and `karvo list` as a player uses them: the installed
// command on a drive it has set up, worlds and saved games downloaded as
// files and as ZIP files made with Info-ZIP's zip (hostile and damaged ones
// too), the next start of the menu indexing them, and the listing read
// back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "tests/scenarios/kill_points.h"
#include "tests/launcher/installed_karvo.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::string world(const std::string& name) { return world_format::make_world({name, {"Title screen"}, false}); }
std::string saved_game(const std::string& world_name) { return world_format::make_saved_game(world(world_name)); }

// Every entry of a folder, hidden ones too, with its bytes ("<dir>" for a folder).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    entries[entry.path().filename().string()] = entry.is_directory() ? "<dir>" : read_file(entry.path());
  }
  return entries;
}

// The offset of the central directory entry of `name` in a ZIP file's bytes.
std::size_t central_entry(const std::string& zip, const std::string& name) {
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 1)) {
    const std::size_t length = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    if (zip.compare(at + 46, length, name) == 0) return at;
  }
  throw std::runtime_error("no central entry for " + name);
}

void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
    bytes.replace(at, from.size(), to);
}

class Collection : public launcher_test::InstalledKarvo {
 protected:
  void SetUp() override {
    InstalledKarvo::SetUp();
    set_up(drive());
    fs::create_directories(downloads());
  }

  fs::path drive() const { return tmp_ / "dos"; }
  fs::path zzt() const { return drive() / "ZZT"; }
  fs::path downloads() const { return tmp_ / "downloads"; }

  // A ZIP file in the downloads made by Info-ZIP's zip from `members`
  // (names with folders are packed with them); `links` are packed as
  // symbolic links to their targets. Its path.
  fs::path zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
               const std::vector<std::string>& options = {},
               const std::vector<std::pair<std::string, std::string>>& links = {}) const {
    const fs::path staging = tmp_ / "staging";
    fs::remove_all(staging);
    fs::create_directories(staging);
    std::vector<std::string> arguments = {"-q", "-X"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back((downloads() / name).string());
    for (const auto& [member, bytes] : members) {
      write_file(staging / member, bytes);
      arguments.push_back(member);
    }
    for (const auto& [member, target] : links) {
      fs::create_symlink(target, staging / member);
      arguments.push_back(member);
    }
    test_support::RunOptions run_options;
    run_options.working_directory = staging;
    const auto packed = test_support::run("/usr/bin/zip", arguments, run_options);
    EXPECT_EQ(packed.exit_status, 0) << packed.output << packed.errors;
    fs::remove_all(staging);
    return downloads() / name;
  }

  test_support::RunResult add(const std::vector<std::string>& files) const {
    std::vector<std::string> arguments = {"add"};
    for (const std::string& file : files) arguments.push_back((downloads() / file).string());
    return karvo(arguments);
  }
};

TEST_F(Collection, AddCopiesEachWorldAndSavedGameUnderAFreeNameAndTheNextStartIndexesThem) {
  const std::string players_town = world("TOWN");
  write_file(zzt() / "TOWN.ZZT", players_town);  // the player's own, not yet indexed
  const std::string town = world("Town Hall"), welcome = world("Another welcome"), castle = world("Castle");
  // Not the bytes of the drive's own saved game of WELCOME, which would be refused as in the collection already.
  const std::string saved = world_format::make_saved_game(world_format::make_world({"WELCOME", {"Title", "Inn"}, false})),
                    city = world("CITY"), caves = world("Caves"),
                    mine = saved_game("CITY");
  write_file(downloads() / "town.zzt", town);
  write_file(downloads() / "welcome.zzt", welcome);
  write_file(downloads() / "castle weavia 21.zzt", castle);
  write_file(downloads() / "saved.sav", saved);
  const std::string device = world("NUL");
  write_file(downloads() / "nul.zzt", device);
  // A collection as downloaded: worlds with their text and high scores, one in a folder.
  zip("pack.zip", {{"city.zzt", city}, {"README.TXT", "Have fun"}, {"CITY.HI", "scores"},
                   {"worlds/caves.zzt", caves}, {"MINE.SAV", mine}});

  auto added = add({"town.zzt", "welcome.zzt", "castle weavia 21.zzt", "saved.sav", "nul.zzt", "pack.zip"});
  ASSERT_EQ(added.exit_status, 0) << added.output << added.errors;
  EXPECT_EQ(added.errors, "");
  const std::string from = downloads().string() + "/";
  EXPECT_EQ(added.output,
            "Added " + from + "town.zzt as C:\\ZZT\\TOWN2.ZZT (TOWN.ZZT is in the ZZT directory already).\n"
            "Added " + from + "welcome.zzt as C:\\ZZT\\WELCOME2.ZZT (the menu has a world WELCOME already).\n"
            "Added " + from + "castle weavia 21.zzt as C:\\ZZT\\CASTLE~1.ZZT.\n"
            "Added " + from + "saved.sav as C:\\ZZT\\SAVED2.SAV (Karvo keeps a saved game SAVED already).\n"
            "Added " + from + "nul.zzt as C:\\ZZT\\NUL2.ZZT (NUL is the name of a DOS device).\n"
            "Added " + from + "pack.zip: city.zzt as C:\\ZZT\\CITY.ZZT.\n"
            "Added " + from + "pack.zip: worlds/caves.zzt as C:\\ZZT\\CAVES.ZZT.\n"
            "Added " + from + "pack.zip: MINE.SAV as C:\\ZZT\\MINE.SAV.\n"
            "Copied " + from + "pack.zip: CITY.HI as C:\\ZZT\\CITY.HI, the high scores of CITY.\n"
            "Left out of " + from + "pack.zip (no worlds, saved games or their high scores): README.TXT.\n"
            "The next start of karvo indexes them and packs them away.\n");
  const std::map<std::string, std::string> expected = {
      {"ZZT.EXE", read_file(zzt() / "ZZT.EXE")}, {"TOWN.ZZT", players_town}, {"TOWN2.ZZT", town},
      {"WELCOME2.ZZT", welcome}, {"castle weavia 21.zzt", castle}, {"SAVED2.SAV", saved}, {"NUL2.ZZT", device},
      {"CITY.ZZT", city}, {"CAVES.ZZT", caves}, {"MINE.SAV", mine}, {"CITY.HI", "scores"}};
  EXPECT_EQ(snapshot(zzt()), expected);  // nothing else, no temporary left

  // The next start finds them (a key for each "Push a key..."), then Q.
  auto menu = karvo({}, std::string(12, ' ') + "Q");
  ASSERT_EQ(menu.exit_status, 0) << menu.output << menu.errors;
  // High scores stay where the game looks for them.
  EXPECT_EQ(snapshot(zzt()),
            (std::map<std::string, std::string>{{"ZZT.EXE", expected.at("ZZT.EXE")}, {"CITY.HI", "scores"}}));

  auto listed = karvo({"list"});
  ASSERT_EQ(listed.exit_status, 0) << listed.output << listed.errors;
  EXPECT_EQ(listed.errors, "");
  EXPECT_EQ(listed.output,
            "1  CASTLE~1  castle weavia 21\n"
            "2  CAVES\n"
            "3  CITY                        MINE (SG0001)\n"
            "4  NUL2\n"
            "5  TOWN\n"
            "6  TOWN2\n"
            "7  WELCOME   Welcome to Karvo  SAVED (SG0000), SAVED2 (SG0002)\n"
            "8  WELCOME2\n");
}

TEST_F(Collection, ListShowsTheWorldsInMenuOrderAndChangesNothing) {
  const fs::path menu = drive() / "KARVO";
  write_file(menu / "WORLDS", "WELCOME\r\nTOWN\r\ncaves\r\nTOWN\r\n");
  // A title in code page 437 (0x82 is e acute); a title for "CAVES" in
  // capitals does not belong to "caves"; the last record of a name wins.
  write_file(menu / "DESC", "WELCOME\r\nCaf\x82 ZZT\r\nTOWN\r\nOld\r\nCAVES\r\nNot this\r\nTOWN\r\nA town, \"big\"\r\n");
  write_file(menu / "SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\ntown\r\nSG0003\r\nLEVEL2\r\nGONE\r\nSG0004\r\nX\r\n"
                             "CAVES\r\nSG0005\r\nDEEP\r\n");
  const auto before = snapshot(menu);
  const auto times = fs::last_write_time(menu / "WORLDS");

  auto listed = karvo({"list"});
  ASSERT_EQ(listed.exit_status, 0) << listed.output << listed.errors;
  EXPECT_EQ(listed.output,
            "1  WELCOME   Caf\xc3\xa9 ZZT       SAVED (SG0000)\n"
            "2  TOWN      A town, \"big\"  LEVEL2 (SG0003)\n"
            "3  caves                    DEEP (SG0005)\n"
            "4  TOWN      A town, \"big\"  LEVEL2 (SG0003)\n"
            "Saved games of worlds not in the list:\n"
            "   GONE      X (SG0004)\n");
  EXPECT_EQ(snapshot(menu), before);
  EXPECT_EQ(fs::last_write_time(menu / "WORLDS"), times);

  // One line a world: grep finds a saved game's world by its id.
  EXPECT_EQ(test_support::run("/bin/sh", {"-c", "'" + (prefix() / "bin" / "karvo").string() + "' list | grep SG0005"},
                              [&] {
                                test_support::RunOptions options;
                                options.environment = {{"HOME", home().string()}};
                                options.unset = {"XDG_CONFIG_HOME"};
                                return options;
                              }())
                .output,
            "3  caves                    DEEP (SG0005)\n");

  // A list the menu could not load either: one line, and nothing listed.
  write_file(menu / "WORLDS", "");
  auto failed = karvo({"list"});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.output, "");
  EXPECT_NE(failed.errors.find("cannot read C:\\KARVO\\WORLDS: Input past end of file"), std::string::npos)
      << failed.errors;
}

// The worlds and saved games in the ZZT directory that the next start
// takes in are named, by the names the menu sees; those of excluded worlds,
// folders and other files are not.
TEST_F(Collection, ListNamesTheFilesWaitingForTheNextStart) {
  write_file(drive() / "KARVO" / "EXCLUDE", "own\r\n");
  write_file(zzt() / "NEW.ZZT", world("NEW"));
  write_file(zzt() / "castle weavia.zzt", world("Castle"));
  write_file(zzt() / "OWN.ZZT", world("OWN"));
  write_file(zzt() / "MY.SAV", saved_game("TOWN"));
  write_file(zzt() / "OWNSAVE.SAV", saved_game("OWN"));
  write_file(zzt() / "README.TXT", "notes");
  fs::create_directories(zzt() / "DIR.ZZT");
  const auto before = snapshot(zzt());

  auto listed = karvo({"list"});
  ASSERT_EQ(listed.exit_status, 0) << listed.output << listed.errors;
  EXPECT_EQ(listed.output.substr(listed.output.rfind('\n', listed.output.size() - 2) + 1),
            "Waiting for the next start: CASTLE~1.ZZT, MY.SAV, NEW.ZZT\n");
  EXPECT_EQ(snapshot(zzt()), before);

  // Nothing waiting: no such line.
  for (const char* name : {"NEW.ZZT", "castle weavia.zzt", "MY.SAV"}) fs::remove(zzt() / name);
  EXPECT_EQ(karvo({"list"}).output.find("Waiting"), std::string::npos);
}

// While a game started from the menu runs, the world being played and its
// saved games (under their own names) are the launch's, which the next
// start packs back: the line leaves them out, as the launch record names
// them. A record that is not whole leaves nothing out.
TEST_F(Collection, ListLeavesOutTheFilesOfTheLaunchBeingPlayed) {
  const fs::path menu = drive() / "KARVO";
  write_file(zzt() / "FOREST.ZZT", world("FOREST"));
  write_file(zzt() / "ADVENT.SAV", saved_game("FOREST"));
  write_file(zzt() / "SG0001.SAV", saved_game("FOREST"));  // saved by the game under an id: new
  write_file(zzt() / "NEW.ZZT", world("NEW"));
  const auto waiting = [&] {
    const auto listed = karvo({"list"});
    EXPECT_EQ(listed.exit_status, 0) << listed.output << listed.errors;
    return listed.output.substr(listed.output.rfind('\n', listed.output.size() - 2) + 1);
  };
  const std::string everything = "Waiting for the next start: ADVENT.SAV, FOREST.ZZT, NEW.ZZT, SG0001.SAV\n";
  EXPECT_EQ(waiting(), everything);  // no launch

  write_file(menu / "forext", "SG0001.SAV\r\n");
  write_file(menu / "realname", "advent.sav\r\n");
  write_file(menu / "cleanup", "forest.zzt\r\nSG0001.SAV\r\n");
  EXPECT_EQ(waiting(), "Waiting for the next start: NEW.ZZT, SG0001.SAV\n");

  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"cleanup", "forest.zzt\r\nSG0001.SAV"},              // cut inside a line
      {"cleanup", "forest.zzt\r\n"},                       // the ids missing
      {"cleanup", "forest.zzt\r\nSG0002.SAV\r\n"},         // of another launch than forext
      {"cleanup", "FOREST.TXT\r\nSG0001.SAV\r\n"},         // no world
      {"cleanup", "\r\nSG0001.SAV\r\n"},                   // an empty line
      {"realname", "advent.sav\r\nother.sav\r\n"},         // not line for line
      {"realname", "advent.txt\r\n"},                      // no saved game
      {"forext", ""}};
  for (const auto& [file, bytes] : damaged) {
    SCOPED_TRACE(file + ": " + bytes);
    const std::string whole = read_file(menu / file);
    write_file(menu / file, bytes);
    EXPECT_EQ(waiting(), everything);
    write_file(menu / file, whole);
  }
  for (const char* file : {"cleanup", "realname"}) {
    SCOPED_TRACE(std::string("no ") + file);
    const std::string whole = read_file(menu / file);
    fs::remove(menu / file);
    EXPECT_EQ(waiting(), everything);
    fs::create_directories(menu / file);  // not a file
    EXPECT_EQ(waiting(), everything);
    fs::remove(menu / file);
    write_file(menu / file, whole);
  }
}

// Each file that cannot be added gets one line on standard error and exit
// status 1; nothing of it is in the ZZT directory, not even a temporary,
// and nothing of a ZIP file is taken when one of its worlds is refused.
TEST_F(Collection, AddRefusesWhatIsNoWorldWithOneLineAndCopiesNothingOfIt) {
  const std::string good = world("GOOD"), city = world("CITY");
  write_file(downloads() / "notes.txt", "not a world");
  write_file(downloads() / "fake.zzt", "hello, not a world at all");
  write_file(downloads() / "cut.zzt", good.substr(0, good.size() - 40));  // as karvo show reads it
  fs::create_directories(downloads() / "folder.zzt");
  write_file(downloads() / "long.sav", saved_game("NINECHARS"));
  zip("readme.zip", {{"README.TXT", "no world"}, {"TOWN.HI", "scores"}});
  zip("links.zip", {{"GOOD.ZZT", good}}, {"-y"}, {{"LINK.ZZT", "/etc/passwd"}});
  zip("twice.zip", {{"TOWN.ZZT", good}, {"town.zzt", city}});
  zip("notworld.zip", {{"GOOD.ZZT", good}, {"BAD.ZZT", "no header here"}});
  {
    // Info-ZIP never stores "..": the name is changed in the archive afterwards.
    std::string bytes = read_file(zip("slip.zip", {{"GOOD.ZZT", good}, {"aa/EVIL.ZZT", city}}));
    replace_all(bytes, "aa/EVIL.ZZT", "../EVIL.ZZT");
    write_file(downloads() / "slip.zip", bytes);
  }
  {
    std::string bytes = read_file(zip("crc.zip", {{"GOOD.ZZT", good}, {"CITY.ZZT", city}}, {"-0"}));
    bytes[bytes.find("CITY.ZZT") + 8 + 600] ^= 0x55;  // a byte of CITY's stored data
    write_file(downloads() / "crc.zip", bytes);
  }
  {
    std::string bytes = read_file(zip("length.zip", {{"GOOD.ZZT", good}, {"CITY.ZZT", city}}));
    bytes[central_entry(bytes, "CITY.ZZT") + 24] ^= 0x01;  // the size the directory gives
    write_file(downloads() / "length.zip", bytes);
  }
  {
    const std::string bytes = read_file(zip("cut.zip", {{"GOOD.ZZT", good}}));
    write_file(downloads() / "cut.zip", bytes.substr(0, bytes.size() - 30));
  }
  const auto before = snapshot(zzt());

  const struct {
    const char* file;
    std::string said;
  } cases[] = {
      {"notes.txt", "notes.txt is not a world (.ZZT), a saved game (.SAV) or a ZIP file (.ZIP); not added."},
      {"missing.zzt", "missing.zzt cannot be read (No such file or directory); not added."},
      {"folder.zzt", "folder.zzt is a folder, not a file: name the files in it; not added."},
      {"fake.zzt", "fake.zzt is not a ZZT world (it does not begin with a ZZT header); not added."},
      {"cut.zzt", "cut.zzt is a damaged ZZT world (board 0 is cut short); not added."},
      {"long.sav", "long.sav names a world of 9 characters, longer than the menu takes (8)"},
      {"readme.zip", "readme.zip holds no world (.ZZT) and no saved game (.SAV); nothing of it was added."},
      {"links.zip", "links.zip: the member LINK.ZZT is a link, not a file; nothing of it was added."},
      {"twice.zip", "twice.zip: the archive holds TOWN.ZZT more than once; nothing of it was added."},
      {"notworld.zip", "notworld.zip: BAD.ZZT is not a ZZT world (it does not begin with a ZZT header); nothing"},
      {"slip.zip", "slip.zip: the member ../EVIL.ZZT names a place outside the archive's folder"},
      {"crc.zip", "crc.zip: CITY.ZZT: the member is damaged (wrong CRC); nothing of it was added."},
      {"length.zip", "length.zip: CITY.ZZT: the member is damaged (wrong length); nothing of it was added."},
      {"cut.zip", "cut.zip: not a usable ZIP file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto result = add({c.file});
    EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors.rfind("karvo: " + (downloads() / "").string(), 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_EQ(snapshot(zzt()), before);
  }

  // The others of one command are added all the same; the status tells of the refused one.
  write_file(downloads() / "GOOD.ZZT", good);
  auto mixed = add({"notes.txt", "GOOD.ZZT", "crc.zip"});
  EXPECT_EQ(mixed.exit_status, 1);
  EXPECT_EQ(mixed.output, "Added " + (downloads() / "GOOD.ZZT").string() +
                              " as C:\\ZZT\\GOOD.ZZT.\nThe next start of karvo indexes them and packs them away.\n");
  EXPECT_EQ(std::count(mixed.errors.begin(), mixed.errors.end(), '\n'), 2) << mixed.errors;
  auto after = before;
  after["GOOD.ZZT"] = good;
  EXPECT_EQ(snapshot(zzt()), after);
}

// What is no plain file is refused at once, by add and by show, in one
// line each: a FIFO (which blocks whoever opens it for reading) and links
// to a device without end, for a world and for a ZIP file.
TEST_F(Collection, AddAndShowRefuseWhatIsNoPlainFileWithoutWaitingOrReadingOn) {
  ASSERT_EQ(::mkfifo((downloads() / "f.zzt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((downloads() / "p.zip").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", downloads() / "z.zzt");
  fs::create_symlink("/dev/zero", downloads() / "z.zip");
  const auto before = snapshot(zzt());
  const std::string from = downloads().string() + "/";
  const struct {
    const char* file;
    const char* what;
  } cases[] = {{"f.zzt", "a FIFO"}, {"p.zip", "a FIFO"}, {"z.zzt", "a character device"}, {"z.zip", "a character device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto added = add({c.file});
    EXPECT_EQ(added.exit_status, 1);
    EXPECT_EQ(added.output, "");
    const bool zip = std::string(c.file).ends_with(".zip");
    EXPECT_EQ(added.errors, "karvo: " + from + c.file + " is not a file (" + c.what + ")" +
                                (zip ? "; nothing of it was added.\n" : "; not added.\n"));
    EXPECT_EQ(snapshot(zzt()), before);
    if (zip) continue;
    auto shown = karvo({"show", from + c.file});
    EXPECT_EQ(shown.exit_status, 1);
    EXPECT_EQ(shown.output, "");
    EXPECT_EQ(shown.errors, "karvo: " + from + c.file + " is not a file (" + c.what + ")\n");
  }
}

// A downloaded file's name that holds terminal controls (here one that
// sets the window's title, and one that clears the screen) is printed
// escaped as ls quotes it, in the lines of add and show and in refusals.
TEST_F(Collection, HostNamesAreShownWithTheirControlCharactersEscaped) {
  const std::string titled = "a\033]0;pwned\a.zzt", clearing = "b\033[2J.zzt";
  write_file(downloads() / titled, world("TITLED"));
  write_file(downloads() / clearing, "no world");
  const std::string from = downloads().string() + "/";

  auto added = add({titled, clearing});
  EXPECT_EQ(added.exit_status, 1);
  EXPECT_EQ(added.output.find('\033'), std::string::npos) << added.output;
  EXPECT_EQ(added.errors.find('\033'), std::string::npos) << added.errors;
  EXPECT_EQ(added.output.rfind("Added '" + from + "a'$'\\033'']0;pwned'$'\\a''.zzt' as C:\\ZZT\\", 0), 0u)
      << added.output;
  EXPECT_EQ(added.errors, "karvo: '" + from + "b'$'\\033''[2J.zzt' is not a ZZT world (it does not begin with a ZZT "
                          "header); not added.\n");

  auto shown = karvo({"show", from + titled, "--color=never"});
  EXPECT_EQ(shown.exit_status, 0) << shown.errors;
  // The sidebar draws the name's control characters as the PC shows them,
  // as pictures (ESC an arrow, BEL a dot), which no terminal acts on.
  EXPECT_NE(shown.output.find("a\u2190]0;pwned\u2022.zzt"), std::string::npos) << shown.output;
  EXPECT_EQ(shown.output.find('\033'), std::string::npos);
  auto refused = karvo({"show", from + clearing});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.errors.rfind("karvo: '" + from + "b'$'\\033''[2J.zzt'", 0), 0u) << refused.errors;
}

// add says the name the menu lists a world under, refuses bytes the
// collection holds already (loose in the ZZT directory, packed in
// world.zip, or added a moment before under another name), brings a
// world's high scores along under its final name and names what it leaves
// out of a ZIP file.
TEST_F(Collection, AddSaysTheMenusNameRefusesWhatIsThereAndBringsHighScoresAlong) {
  const std::string town = world("Town"), other_town = world("Other town");
  write_file(downloads() / "Town of ZZT.zzt", town);
  write_file(downloads() / "copy.zzt", town);
  const std::string from = downloads().string() + "/";

  auto first = add({"Town of ZZT.zzt", "copy.zzt"});
  EXPECT_EQ(first.exit_status, 1);
  EXPECT_EQ(first.output, "Added " + from + "Town of ZZT.zzt as C:\\ZZT\\TOWNOF~1.ZZT.\n"
                          "The next start of karvo indexes them and packs them away.\n");
  EXPECT_EQ(first.errors, "karvo: " + from + "copy.zzt is already in your collection as TOWNOF~1.\n");
  const auto loose = snapshot(zzt());
  auto again = add({"Town of ZZT.zzt"});
  EXPECT_EQ(again.errors, "karvo: " + from + "Town of ZZT.zzt is already in your collection as TOWNOF~1.\n");
  EXPECT_EQ(snapshot(zzt()), loose);

  auto indexed = karvo({}, std::string(12, ' ') + "Q");
  ASSERT_EQ(indexed.exit_status, 0) << indexed.output << indexed.errors;
  auto packed = add({"copy.zzt"});
  EXPECT_EQ(packed.errors, "karvo: " + from + "copy.zzt is already in your collection as TOWNOF~1.\n");

  // Another world of the same long name: DOS shows it as TOWNOF~1 too,
  // and the menu gives it the next free name.
  write_file(downloads() / "Town of ZZT.zzt", other_town);
  write_file(zzt() / "TOWN.ZZT", world("TOWN"));
  zip("pack.zip", {{"README.TXT", "Have fun"}, {"TOWN.ZZT", world("TOWN3")}, {"TOWN.HI", "scores"},
                   {"FILE_ID.DIZ", "a town"}, {"OTHER.HI", "no world's"}});
  auto second = add({"Town of ZZT.zzt", "pack.zip"});
  EXPECT_EQ(second.exit_status, 0) << second.errors;
  EXPECT_EQ(second.output,
            "Added " + from + "Town of ZZT.zzt as C:\\ZZT\\TOWNOF~1.ZZT; the menu lists it as TOWNOF~2 (the menu "
            "has a world TOWNOF~1 already).\n"
            "Added " + from + "pack.zip: TOWN.ZZT as C:\\ZZT\\TOWN2.ZZT (TOWN.ZZT is in the ZZT directory already).\n"
            "Copied " + from + "pack.zip: TOWN.HI as C:\\ZZT\\TOWN2.HI, the high scores of TOWN2.\n"
            "Left out of " + from + "pack.zip (no worlds, saved games or their high scores): OTHER.HI, README.TXT, FILE_ID.DIZ.\n"
            "The next start of karvo indexes them and packs them away.\n");
  EXPECT_EQ(read_file(zzt() / "TOWN2.HI"), "scores");

  auto menu = karvo({}, std::string(12, ' ') + "Q");
  ASSERT_EQ(menu.exit_status, 0) << menu.output << menu.errors;
  auto listed = karvo({"list"});
  EXPECT_NE(listed.output.find("TOWNOF~1  Town of ZZT\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("TOWNOF~2  Town of ZZT\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("TOWN2\n"), std::string::npos) << listed.output;
  EXPECT_EQ(read_file(zzt() / "TOWN2.HI"), "scores");  // high scores are never packed
}

// A world the world remover took out (its bytes as the menu's repair left
// them, with its menu name in the header) and added back waits in the ZZT
// directory; the download it came from is that world, not another one.
TEST_F(Collection, AWorldAddedBackAfterItsRemovalHoldsTheDownloadItCameFrom) {
  write_file(downloads() / "Town of ZZT.zzt", world("Town"));
  const std::string from = downloads().string() + "/";
  ASSERT_EQ(add({"Town of ZZT.zzt"}).exit_status, 0);
  auto indexed = karvo({}, std::string(12, ' ') + "Q");
  ASSERT_EQ(indexed.exit_status, 0) << indexed.output << indexed.errors;
  auto removed = karvo({"--shell"}, "BRANDOVE\rTOWNOF~1\r \rexit\r");
  ASSERT_EQ(removed.exit_status, 0) << removed.output << removed.errors;
  const fs::path taken_out = drive() / "KARVO" / "TOWNOF~1.ZZT";
  ASSERT_TRUE(fs::exists(taken_out)) << removed.output;

  auto back = karvo({"add", taken_out.string()});
  ASSERT_EQ(back.exit_status, 0) << back.errors;
  const auto waiting = snapshot(zzt());
  auto again = add({"Town of ZZT.zzt"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_EQ(again.errors, "karvo: " + from + "Town of ZZT.zzt is already in your collection as TOWNOF~1.\n");
  EXPECT_EQ(snapshot(zzt()), waiting);
}

// `add` of a ZIP file of twelve worlds killed as it enters any of its
// writes, flushes, renames and removals: the worlds are then in the ZZT
// directory all or none once the next add has run (or the next start), and
// no staged file outlives it.
TEST_F(Collection, AZipKilledAtAnyInstantOfItsAddComesInWholeOrNotAtAll) {
  if (const auto why = scenarios::why_calls_cannot_be_killed(); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::pair<std::string, std::string>> members;
  std::map<std::string, std::string> worlds;
  for (int n = 1; n <= 12; ++n) {
    const std::string name = "WORLD" + std::to_string(n);
    members.emplace_back(name + ".ZZT", world(name));
    worlds[name + ".ZZT"] = members.back().second;
  }
  const fs::path pack = zip("pack.zip", members);
  write_file(downloads() / "extra.zzt", world("EXTRA"));
  const auto before = snapshot(zzt());
  const auto reset = [&] {
    for (const auto& entry : fs::directory_iterator(zzt())) {
      if (!before.count(entry.path().filename().string())) fs::remove(entry.path());
    }
  };
  // Whether the ZZT directory holds every world or none, beside `also`.
  const auto whole_or_none = [&](const std::map<std::string, std::string>& also) {
    std::map<std::string, std::string> none = before, whole = before;
    none.insert(also.begin(), also.end());
    whole.insert(also.begin(), also.end());
    whole.insert(worlds.begin(), worlds.end());
    const auto now = snapshot(zzt());  // a staged file left over makes it neither
    return now == none || now == whole;
  };
  scenarios::kill_at_every_call(
      {"pwrite64", "fsync", "renameat2", "unlink"},
      [&](const std::string& call, int nth) {
        reset();
        return scenarios::run_killed_at_call(call, nth, prefix() / "bin" / "karvo", {"add", pack.string()},
                                             karvo_options());
      },
      [&](bool finished) {
        if (finished) {
          EXPECT_TRUE(whole_or_none({}));
          return;
        }
        auto next = add({"extra.zzt"});
        EXPECT_EQ(next.exit_status, 0) << next.output << next.errors;
        EXPECT_TRUE(whole_or_none({{"EXTRA.ZZT", read_file(downloads() / "extra.zzt")}})) << next.output;
      });

  // Killed after the record is in place, at the fifth rename: the next
  // start finishes the add before the menu looks, and lists all twelve.
  reset();
  auto cut = scenarios::run_killed_at_call("renameat2", 5, prefix() / "bin" / "karvo", {"add", pack.string()},
                                           karvo_options());
  ASSERT_EQ(cut.exit_status, 128 + 9) << cut.output << cut.errors;
  auto start = karvo({}, std::string(20, ' ') + "Q");
  EXPECT_EQ(start.exit_status, 0) << start.output << start.errors;
  EXPECT_NE(start.output.find("An add that was cut short is finished: WORLD"), std::string::npos) << start.output;
  auto listed = karvo({"list"});
  for (int n = 1; n <= 12; ++n)
    EXPECT_NE(listed.output.find("  WORLD" + std::to_string(n) + "\n"), std::string::npos) << listed.output;
  auto now = snapshot(zzt());
  EXPECT_TRUE(std::none_of(now.begin(), now.end(), [](const auto& entry) { return entry.first.starts_with(".karvo"); }));
}

TEST_F(Collection, TheCommandsNeedADriveThatIsSetUp) {
  const fs::path other = tmp_ / "not set up";
  fs::create_directories(other);
  const struct {
    const char* what;
    std::string settings;  // empty: none
    std::string said;
  } cases[] = {
      {"nothing remembered", "", "no drive is remembered yet. Start karvo DRIVE once"},
      {"a drive not set up", "drive=" + other.string() + "\n", "Karvo is not set up on " + other.string()},
      {"a drive remembered by a relative name", "drive=dos\n", "names the drive \"dos\", which is no full folder name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(remembered());
    if (!c.settings.empty()) write_file(remembered(), c.settings);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"list"}, {"add", "town.zzt"}, {"show", "TOWN"}}) {
      auto result = karvo(arguments);
      EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
      EXPECT_EQ(result.output, "");
      EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
    }
  }
  EXPECT_TRUE(fs::is_empty(other));
}

}  // namespace
