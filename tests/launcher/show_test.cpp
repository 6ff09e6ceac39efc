// karvo show: a world's board drawn in the terminal. The output is read back
// through a small terminal-screen reader (the SGR colour codes and UTF-8 of
// a terminal), cell by cell, and held against stored expected screens
// (tests/screens/show_*.screen); bad input is one line on standard error and exit
// status 1, with nothing written anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/expected_screen.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"
#include "zzt/board_drawing.h"
#include "zzt/world_format.h"

namespace {

namespace fs = std::filesystem;
namespace wf = world_format;

// ------------------------------------------------------------ screen reader

// What a terminal shows after the text: cells of a code page 437 character
// and a PC colour byte, read from UTF-8 and the SGR codes 0 (reset), 5
// (blink), 30-37 and 90-97 (foreground), 40-47 (background). A terminal
// numbers its colours red 1 and blue 4, the PC blue 1 and red 4.
struct Screen {
  std::vector<std::string> plain_lines;  // each line as text, codes left out
  std::vector<std::vector<wf::Cell>> rows;
};

constexpr std::array<int, 8> pc_colour_of_sgr = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t terminal_default = 0x07;

char32_t next_code_point(const std::string& text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i)
    code = (code << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3F);
  at += static_cast<std::size_t>(length);
  return code;
}

void apply_sgr(const std::string& parameters, std::uint8_t& colour) {
  std::size_t start = 0;
  while (start <= parameters.size()) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string::npos) end = parameters.size();
    const int n = end > start ? std::stoi(parameters.substr(start, end - start)) : 0;
    if (n == 0)
      colour = terminal_default;
    else if (n == 5)
      colour |= 0x80;
    else if (n >= 30 && n <= 37)
      colour = static_cast<std::uint8_t>((colour & 0xF0) | pc_colour_of_sgr[n - 30]);
    else if (n >= 90 && n <= 97)
      colour = static_cast<std::uint8_t>((colour & 0xF0) | (8 + pc_colour_of_sgr[n - 90]));
    else if (n >= 40 && n <= 47)
      colour = static_cast<std::uint8_t>((colour & 0x8F) | pc_colour_of_sgr[n - 40] << 4);
    else
      ADD_FAILURE() << "an SGR code the board should not need: " << n;
    start = end + 1;
  }
}

Screen read_screen(const std::string& text) {
  Screen screen;
  std::uint8_t colour = terminal_default;
  std::string plain;
  std::vector<wf::Cell> row;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\x1b') {
      const std::size_t end = text.find('m', at);
      EXPECT_EQ(text.substr(at, 2), "\x1b[") << "an escape that is no SGR code";
      apply_sgr(text.substr(at + 2, end - at - 2), colour);
      at = end + 1;
    } else if (text[at] == '\n') {
      screen.plain_lines.push_back(plain);
      screen.rows.push_back(row);
      plain.clear();
      row.clear();
      ++at;
    } else {
      const std::size_t start = at;
      const auto byte = platform::unicode_to_cp437(next_code_point(text, at));
      plain += text.substr(start, at - start);
      row.push_back({byte.value_or('?'), colour});
    }
  }
  EXPECT_TRUE(plain.empty() && row.empty()) << "the text does not end with a line end";
  return screen;
}

// ------------------------------------------------------------ the command

class Show : public ::testing::Test {
 protected:
  Show() {
    fs::create_directories(home_ / ".config" / "karvo");
    test_support::write_file(config(), "drive=" + drive_.root().string() + "\n");
  }
  fs::path config() const { return home_ / ".config" / "karvo" / "config"; }
  fs::path scratch(const std::string& name) const { return tmp_ / name; }

  test_support::RunResult karvo(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment = {}) const {
    test_support::RunOptions options;
    options.working_directory = tmp_.path();
    options.environment = {{"HOME", home_.string()}};
    for (const auto& [name, value] : environment) options.environment[name] = value;
    options.unset = {"XDG_CONFIG_HOME", "NO_COLOR", "KARVO_DRIVE_C"};
    return test_support::run(test_support::bin_dir() / "karvo", arguments, options);
  }

  // Shows and reads back: exactly 80 x 25, the board and the sidebar.
  Screen shown(const std::vector<std::string>& arguments) const {
    auto result = karvo(arguments);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    Screen screen = read_screen(result.output);
    EXPECT_EQ(screen.rows.size(), 25u) << result.output;
    for (const auto& row : screen.rows) EXPECT_EQ(row.size(), 80u);
    return screen;
  }

  test_support::TempDir tmp_;
  fs::path home_ = tmp_ / "home";
  test_support::TestDrive drive_;
};

// What the terminal shows, as a stored screen holds it: each line as text,
// and each cell's colours as two hexadecimal digits.
test_support::ScreenPicture picture(const Screen& screen) {
  test_support::ScreenPicture seen{screen.plain_lines, {}};
  constexpr char digits[] = "0123456789ABCDEF";
  for (const auto& row : screen.rows) {
    std::string line;
    for (const wf::Cell& c : row) line += {digits[c.colour >> 4], digits[c.colour & 0x0F]};
    seen.attributes.push_back(line);
  }
  return seen;
}

wf::Cell cell(const Screen& screen, int x, int y) {
  return screen.rows.at(static_cast<std::size_t>(y - 1)).at(static_cast<std::size_t>(x - 1));
}

// What the sidebar (columns 61-80) says below the game's name, its lines
// without their blanks, joined by " / ".
std::string sidebar(const Screen& screen) {
  std::string said;
  for (std::size_t row = 3; row < screen.rows.size(); ++row) {
    std::string line;
    for (std::size_t x = 60; x < screen.rows[row].size(); ++x) line += static_cast<char>(screen.rows[row][x].character);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) said += (said.empty() ? "" : " / ") + line;
  }
  return said;
}

TEST_F(Show, TheRealWorldsTitleScreensOutOfWorldZipCellByCell) {
  const fs::path fixtures = test_support::fixtures_dir();
  if (fixtures.empty()) GTEST_SKIP() << "no real game files here";
  const std::string demo = test_support::read_file(fixtures / "DEMO30.ZZT");
  const std::string timmy = test_support::read_file(fixtures / "TIMMY30.ZZT");
  drive_.pack("KARVO/WORLD.ZIP", {{"DEMO30.ZZT", demo}, {"TIMMY30.ZZT", timmy}},
              test_support::TestDrive::Packing::add);

  const Screen d = shown({"show", "demo30", "--color=always"});
  EXPECT_EQ(sidebar(d), "World: / DEMO30 / Board 0: / Demonstration / Screen / Saved games: / (none)");
  test_support::expect_stored_screen("show_demo30", picture(d));
  // What the game's title screen shows there: the player's place a blank in
  // the monitor's grey on black, white text on the red board's bottom line.
  EXPECT_EQ(cell(d, 46, 17), (wf::Cell{' ', 0x07}));
  EXPECT_NE(d.plain_lines.at(15).find("An interactive demonstration of the properties"),
            std::string::npos);
  EXPECT_EQ(cell(d, 13, 25), (wf::Cell{'C', 0x4F}));

  const Screen t = shown({"show", "TIMMY30", "--color=always"});
  EXPECT_EQ(sidebar(t), "World: / TIMMY30 / Board 0: / Title screen / Saved games: / (none)");
  test_support::expect_stored_screen("show_timmy30", picture(t));
  EXPECT_NE(t.plain_lines.at(4).find("The City of ZZT"), std::string::npos);
}

TEST_F(Show, ASavedGameAtThePlayersBoardWithThePlayerDrawn) {
  // A generated saved game whose player stands on board 2.
  std::string saved = wf::make_world({"TOWN", {"Title screen", "Square", "Market"}, true});
  saved[17] = 2;
  test_support::write_file(scratch("town.sav"), saved);
  const Screen s = shown({"show", "town.sav", "--color=always"});
  // A saved game names the world it belongs to, and has no saved games.
  EXPECT_EQ(sidebar(s), "Saved game: / town.sav / Of the world: / TOWN / Board 2: / Market");
  test_support::expect_stored_screen("show_town_saved_game", picture(s));
  EXPECT_EQ(cell(s, 30, 12), (wf::Cell{2, 0x1F}));  // the player

  const fs::path fixtures = test_support::fixtures_dir();
  if (fixtures.empty()) GTEST_SKIP() << "no real game files here";
  const std::string caves = test_support::read_file(fixtures / "SAVED.SAV");
  const Screen c = shown({"show", (fixtures / "SAVED.SAV").string(), "--color=always"});
  EXPECT_EQ(sidebar(c), "Saved game: / SAVED.SAV / Of the world: / CAVES / Board 31: / Forest E");
  test_support::expect_stored_screen("show_saved_sav", picture(c));
  const wf::Stat player = wf::read_board(caves, 31).stats.at(0);
  EXPECT_EQ(cell(c, player.x, player.y).character, 2);
}

TEST_F(Show, BoardOptionAndColourChoice) {
  const std::string world = wf::make_world({"CASTLE", {"Title screen", "Gate", "Hall"}, false});
  test_support::write_file(scratch("castle.zzt"), world);

  const Screen hall = shown({"show", "castle.zzt", "--board", "2", "--color=always"});
  // A world file from elsewhere: its saved games are not known.
  EXPECT_EQ(sidebar(hall), "World: / castle.zzt / Board 2: / Hall");
  test_support::expect_stored_screen("show_castle_board_2", picture(hall));
  EXPECT_EQ(cell(hall, 30, 12).character, 2);
  // Board 0 is the title screen, asked for or not: no player.
  const Screen title = shown({"show", "castle.zzt", "--board=0", "--color=always"});
  EXPECT_EQ(cell(title, 30, 12), (wf::Cell{' ', 0x07}));

  // Glyphs only: with --color=never, and by default when the output is no
  // terminal, whatever NO_COLOR says.
  const std::string plain = karvo({"show", "castle.zzt", "--board", "1", "--color=never"}).output;
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  std::string top_wall;
  for (int x = 0; x < 60; ++x) top_wall += "\u2593";  // the border of normal wall
  EXPECT_EQ(plain.substr(0, plain.find('\n')), top_wall + "    - - - - -       ");
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 25);
  EXPECT_EQ(karvo({"show", "castle.zzt", "--board", "1"}).output, plain);
  EXPECT_NE(karvo({"show", "castle.zzt", "--color"}).output.find("\x1b["), std::string::npos);
  EXPECT_NE(
      karvo({"show", "castle.zzt", "--color=always"}, {{"NO_COLOR", "1"}}).output.find("\x1b["),
      std::string::npos);
}

// Every file of a folder tree, with its bytes and time of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> every_file(const fs::path& root) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    files[name] = {entry.is_regular_file() ? test_support::read_file(entry.path()) : "(folder)",
                   fs::last_write_time(entry.path())};
  }
  return files;
}

TEST_F(Show, AWorldOutOfWorldZipLeavesEveryByteOfTheDriveAsItWas) {
  const std::string town = wf::make_world({"TOWN", {"Town square", "Bank"}, false});
  drive_.pack("KARVO/WORLD.ZIP", {{"TOWN.ZZT", town}}, test_support::TestDrive::Packing::add);
  drive_.put("KARVO/DESC", "TOWN\r\nThe old town\r\nTOWN\r\nThe old town, again\r\n");
  // Its saved games, as the index gives them (a record of another world between).
  drive_.put("KARVO/SAVES", "TOWN\r\nSG0001\r\nSAVED\r\nCITY\r\nSG0002\r\nSAVED\r\ntown\r\nSG0003\r\nTOWN2\r\n");
  // A world not packed yet, new in the ZZT directory.
  const std::string fresh = wf::make_world({"FRESH", {"Arrival"}, false});
  drive_.put("ZZT/fresh.zzt", fresh);
  const auto drive_before = every_file(drive_.root());
  const auto home_before = every_file(tmp_.path());

  const Screen town_shown = shown({"show", "town", "--color=always"});
  EXPECT_EQ(sidebar(town_shown),
            "World: / TOWN / Title: / The old town, / again / Board 0: / Town square / Saved games: / SAVED / TOWN2");
  test_support::expect_stored_screen("show_town_from_world_zip", picture(town_shown));
  const Screen fresh_shown = shown({"show", "FRESH", "--color=always"});
  EXPECT_EQ(sidebar(fresh_shown), "World: / FRESH / Board 0: / Arrival / Saved games: / (none)");
  test_support::expect_stored_screen("show_fresh_in_zzt_directory", picture(fresh_shown));

  EXPECT_EQ(every_file(drive_.root()), drive_before);
  EXPECT_EQ(every_file(tmp_.path()), home_before);  // the settings, the working folder
}

// A world is found by its menu name, its title or its long file name in
// the ZZT directory; for a name of none, the nearest worlds are named.
TEST_F(Show, AWorldByItsTitleOrLongFileNameAndOtherwiseTheNearestNamed) {
  const std::string town = wf::make_world({"TOWNOFZZ", {"Town square"}, false});
  drive_.pack("KARVO/WORLD.ZIP",
              {{"TOWNOF~1.ZZT", town}, {"TOWNOFZZ.ZZT", town}, {"CASTLE.ZZT", town}, {"KEEP.ZZT", town}},
              test_support::TestDrive::Packing::add);
  drive_.put("KARVO/WORLDS", "TOWNOF~1\r\nTOWNOFZZ\r\nCASTLE\r\nKEEP\r\n");
  drive_.put("KARVO/DESC",
             "TOWNOF~1\r\nTown of ZZT\r\nTOWNOFZZ\r\nTown of ZZT, the sequel\r\nCASTLE\r\nThe keep\r\n"
             "KEEP\r\nThe keep\r\n");
  drive_.put("ZZT/my world.zzt", wf::make_world({"MINE", {"My own board"}, false}));

  EXPECT_EQ(sidebar(shown({"show", "town of zzt"})).rfind("World: / TOWNOF~1 / Title: / Town of ZZT / ", 0), 0u);
  EXPECT_EQ(sidebar(shown({"show", "my world"})).rfind("World: / MYWORL~1 / Board 0: / My own board", 0), 0u);

  const struct {
    const char* asked;
    std::string said;
  } refused[] = {
      {"TOWN", " has no world TOWN (did you mean TOWNOF~1, TOWNOFZZ?)"},
      {"CASLE", " has no world CASLE (did you mean CASTLE?)"},
      {"Town of ZZT the sequel", " has no world Town of ZZT the sequel (did you mean TOWNOFZZ, TOWNOF~1?)"},
      {"The keep", "The keep is the title of several worlds (CASTLE, KEEP): name one of them"},
      {"QQQQ", " has no world QQQQ (neither "},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.asked);
    const auto result = karvo({"show", r.asked});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find(r.said), std::string::npos) << result.errors;
  }
}

// ------------------------------------------------------------ bad input

TEST_F(Show, BadInputIsOneLineNamingTheFileAndNothingIsWritten) {
  const std::string good = wf::make_world({"TOWN", {"Title screen", "Bank"}, false});
  const std::size_t second_board = wf::header_size + 321;  // the editor's board is 321 bytes
  auto with = [&](std::size_t offset, int value) {
    std::string b = good;
    b[offset] = static_cast<char>(value);
    return b;
  };
  std::string noise(4000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  std::string lost_player = wf::make_saved_game(good);
  lost_player[17] = 9;

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::optional<std::string> file;  // put at scratch("world.zzt") when given
    int status;
    std::vector<std::string> said;  // each in the one line on standard error
  };
  const std::string file = scratch("world.zzt").string();
  const std::vector<Case> cases = {
      {"a name the drive does not have",
       {"show", "CASTLE"},
       std::nullopt,
       1,
       {drive_.root().string(), "no world CASTLE"}},
      {"a name no world can have",
       {"show", "CASTLEWEAVIA"},
       std::nullopt,
       1,
       {"no world CASTLEWEAVIA"}},
      {"a file that is not there", {"show", file}, std::nullopt, 1, {file, "cannot be read"}},
      {"a folder", {"show", tmp_.path().string() + "/home/."}, std::nullopt, 1, {"folder"}},
      {"an empty file", {"show", file}, "", 1, {file, "empty"}},
      {"random bytes", {"show", file}, noise, 1, {file, "not a world"}},
      {"cut short in the header", {"show", file}, good.substr(0, 300), 1, {file, "cut short"}},
      {"cut short in a board",
       {"show", file},
       good.substr(0, good.size() - 40),
       1,
       {file, "cut short: board 1"}},
      {"more boards claimed than held", {"show", file}, with(2, 4), 1, {file, "claims 5 boards"}},
      {"a run overrunning the board",
       {"show", file},
       with(second_board - 86 - 2 - 33 - 3, 255),
       1,
       {file, "board 0", "overruns"}},
      {"a board size past the end",
       {"show", file},
       with(second_board + 1, 0x7F),
       1,
       {file, "board 1 claims"}},
      {"a board the world does not have",
       {"show", file, "--board", "2"},
       good,
       1,
       {file, "no board 2"}},
      {"a saved game standing on no board",
       {"show", file},
       lost_player,
       1,
       {file, "current board (9)"}},
      {"no world named", {"show"}, std::nullopt, 2, {"Usage: karvo show NAME|FILE"}},
      {"two worlds named", {"show", "A", "B"}, std::nullopt, 2, {"Usage: karvo show"}},
      {"a board number that is none",
       {"show", "TOWN", "--board", "-1"},
       std::nullopt,
       2,
       {"Usage: karvo show"}},
      {"a colour choice that is none",
       {"show", "TOWN", "--color=sometimes"},
       std::nullopt,
       2,
       {"Usage: karvo show"}},
  };
  const auto drive_before = every_file(drive_.root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(scratch("world.zzt"));
    if (c.file) test_support::write_file(scratch("world.zzt"), *c.file);
    const auto before = every_file(tmp_.path());
    const auto result = karvo(c.arguments);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.output, "");
    if (c.status == 1) {
      ASSERT_FALSE(result.errors.empty());
      EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1)
          << "more than one line: " << result.errors;
    }
    EXPECT_EQ(result.errors.rfind("karvo: ", 0), 0u) << result.errors;
    for (const std::string& part : c.said)
      EXPECT_NE(result.errors.find(part), std::string::npos) << result.errors;
    EXPECT_EQ(every_file(tmp_.path()), before);
  }
  EXPECT_EQ(every_file(drive_.root()), drive_before);
}

TEST_F(Show, ADamagedWorldZipOrMemberIsRefusedNamingIt) {
  const std::string town = wf::make_world({"TOWN", {"Town square"}, false});
  drive_.pack("KARVO/WORLD.ZIP", {{"TOWN.ZZT", town}, {"BANK.ZZT", std::string(700, 'x')}});
  const fs::path archive = drive_.find("KARVO/WORLD.ZIP");

  // Not a world, though packed well.
  auto bank = karvo({"show", "BANK"});
  EXPECT_EQ(bank.exit_status, 1);
  EXPECT_NE(bank.errors.find("BANK.ZZT in " + archive.string() + ": it is not a world"),
            std::string::npos)
      << bank.errors;

  // TOWN.ZZT's stored bytes changed: its check fails before a board is drawn.
  std::string zip = test_support::read_file(archive);
  const std::size_t data = 30 + std::string("TOWN.ZZT").size() + 40;
  zip[data] = static_cast<char>(zip[data] ^ 0x55);
  test_support::write_file(archive, zip);
  auto town_shown = karvo({"show", "TOWN"});
  EXPECT_EQ(town_shown.exit_status, 1);
  EXPECT_EQ(town_shown.output, "");
  EXPECT_NE(town_shown.errors.find("TOWN.ZZT in " + archive.string() + ": the member is damaged"),
            std::string::npos)
      << town_shown.errors;

  // No archive at all: the end record is missing.
  test_support::write_file(archive, "not a zip");
  auto garbage = karvo({"show", "TOWN"});
  EXPECT_EQ(garbage.exit_status, 1);
  EXPECT_EQ(garbage.errors.rfind("karvo: " + archive.string() + ": ", 0), 0u) << garbage.errors;

  // A remembered drive that is gone, and none remembered: a name cannot be
  // found.
  test_support::write_file(config(), "drive=" + scratch("gone").string() + "\n");
  auto gone = karvo({"show", "TOWN"});
  EXPECT_EQ(gone.exit_status, 1);
  EXPECT_NE(gone.errors.find(scratch("gone").string() + " is not there any more"),
            std::string::npos)
      << gone.errors;
  std::filesystem::remove(config());
  auto no_drive = karvo({"show", "TOWN"});
  EXPECT_EQ(no_drive.exit_status, 1);
  EXPECT_NE(no_drive.errors.find("no drive is remembered"), std::string::npos) << no_drive.errors;
}

}  // namespace
