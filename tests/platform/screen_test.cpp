// The screen model rendered into text and attribute snapshots, compared line
// by line.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_time_error.h"

namespace {

using platform::Screen;

// The rows of the shown page with trailing blanks cut, 1-based by index + 1.
std::vector<std::string> rows_of(const Screen& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen.text_snapshot(screen.shown_page()));
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

std::string row(const Screen& screen, int r) { return rows_of(screen).at(r - 1); }

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The title bar the programs draw: row 1 in 15 on 1, text area 2-25 in 0 on 7.
void draw_title_bar(Screen& s, const std::string& title) {
  s.set_window(1, 5);
  s.set_colors(15, 1);
  s.locate(1, 1);
  s.write(std::string(80, ' '));
  s.locate(1, 1);
  s.write(title);
  s.new_line();
  s.set_colors(0, 7);
  s.set_window(2, 25);
}

TEST(Screen, SnapshotsHaveTwentyFiveFixedWidthLinesWithCp437AsUtf8) {
  Screen s;
  s.write("\xC9\xCD\xBB \x01 caf\x82");
  const auto text = s.text_snapshot(0);
  const auto attributes = s.attribute_snapshot(0);
  std::istringstream t(text), a(attributes);
  std::string line;
  int lines = 0;
  while (std::getline(t, line)) ++lines;
  EXPECT_EQ(lines, 25);
  EXPECT_EQ(text.substr(0, text.find('\n')), "╔═╗ ☺ café" + std::string(70, ' '));
  EXPECT_EQ(attributes.substr(0, attributes.find('\n')), repeat("07", 80));
  EXPECT_EQ(attributes.size(), 25u * 161u);
}

TEST(Screen, ScrollingTheTextWindowLeavesTheTitleRowAlone) {
  Screen s;
  draw_title_bar(s, "TITLE");
  for (int i = 1; i <= 30; ++i) {
    if (i > 1) s.new_line();
    s.write("line " + std::to_string(i));
  }
  EXPECT_EQ(row(s, 1), "TITLE");
  EXPECT_EQ(row(s, 2), "line 7");
  EXPECT_EQ(row(s, 25), "line 30");
  EXPECT_EQ(s.attribute_at(1, 40), 0x1F);  // the title row keeps its colours
  EXPECT_EQ(s.attribute_at(25, 40), 0x70);  // scrolled-in rows take the current ones
  EXPECT_EQ(s.cursor_row(), 25);
}

TEST(Screen, CommaMovesToTheNextPrintZoneOrTheNextLine) {
  struct Case {
    int column;
    int expected_row;
    int expected_column;
  };
  const Case cases[] = {
      {1, 10, 15},   // from the first zone's start to the second
      {14, 10, 15},  // the last column of a zone
      {15, 10, 29},  // a zone start moves on to the next zone
      {57, 10, 71},  // into the last zone
      {70, 10, 71},
      {71, 11, 1},   // in the last zone: next line
      {80, 11, 1},
  };
  for (const auto& c : cases) {
    Screen s;
    s.locate(10, c.column);
    s.next_zone();
    EXPECT_EQ(s.cursor_row(), c.expected_row) << "from column " << c.column;
    EXPECT_EQ(s.cursor_column(), c.expected_column) << "from column " << c.column;
  }
  Screen s;  // the comma writes blanks in the current colours, as PRINT does
  s.set_colors(15, 1);
  s.write("ab");
  s.next_zone();
  EXPECT_EQ(s.attribute_at(1, 14), 0x1F);
}

TEST(Screen, PieceThatDoesNotFitStartsOnTheNextLineUnlessInColumnOne) {
  struct Case {
    int column;
    std::size_t length;
    int row;         // where the piece's first character lands
    int first_column;
  };
  const Case cases[] = {
      {75, 6, 5, 75},   // exactly fills columns 75-80
      {75, 7, 6, 1},    // one too many: the whole piece goes to the next line
      {1, 80, 5, 1},    // a full row from column 1
      {1, 85, 5, 1},    // longer than a row: starts in column 1 anyway and wraps
      {80, 1, 5, 80},   // the last column takes one character
  };
  for (const auto& c : cases) {
    Screen s;
    s.locate(5, c.column);
    s.print_piece("X" + std::string(c.length - 1, 'y'));
    EXPECT_EQ(s.character_at(c.row, c.first_column), 'X') << "column " << c.column << ", length " << c.length;
  }
}

TEST(Screen, WritingTheLastCellOfTheWindowScrollsOnlyWithTheNextCharacter) {
  Screen s;
  s.locate(24, 1);
  s.write("above");
  s.locate(25, 1);
  s.write(std::string(80, '#'));
  EXPECT_EQ(row(s, 24), "above");
  EXPECT_EQ(row(s, 25), std::string(80, '#'));
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_column(), 80);
  s.write("z");
  EXPECT_EQ(row(s, 23), "above");
  EXPECT_EQ(row(s, 24), std::string(80, '#'));
  EXPECT_EQ(row(s, 25), "z");

  // A line end after a full row is one line end, not an empty line.
  Screen t;
  t.write(std::string(80, 'a'));
  t.new_line();
  t.write("b");
  EXPECT_EQ(row(t, 2), "b");
}

TEST(Screen, CharactersReadBackAndRewrittenTakeTheNewColours) {
  Screen s;
  s.set_colors(0, 7);
  s.locate(3, 1);
  s.write("WORLD      A title");
  // The menu's highlight: every cell of the row read back and written again.
  s.set_colors(15, 1);
  for (int c = 1; c <= 80; ++c) {
    const char ch = static_cast<char>(s.character_at(3, c));
    s.locate(3, c);
    s.write(std::string_view(&ch, 1));
  }
  EXPECT_EQ(row(s, 3), "WORLD      A title");
  EXPECT_EQ(s.attribute_snapshot(0).substr(2 * 161, 160), repeat("1F", 80));
  EXPECT_EQ(row(s, 4), "");  // writing column 80 did not move anything down
}

TEST(Screen, TwoPagesKeepTheirOwnCellsAndCursors) {
  Screen s;
  s.locate(4, 6);
  s.write("menu");
  s.set_page(1);
  EXPECT_EQ(s.shown_page(), 1);
  s.clear_all();
  s.write("dialog");
  EXPECT_EQ(row(s, 1), "dialog");
  EXPECT_EQ(row(s, 4), "");
  s.set_page(0);
  EXPECT_EQ(row(s, 4), "     menu");
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_column(), 10);
  EXPECT_EQ(s.text_snapshot(1).substr(0, 6), "dialog");
}

TEST(Screen, AttributesTakeTheBackgroundModuloEightAndBlink) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {7, 0, 0x07},   // the start-up colours
      {15, 1, 0x1F},  // title bar
      {0, 7, 0x70},   // text area
      {1, 15, 0x71},  // background 15 looks like 7
      {14, 9, 0x1E},  // background 9 looks like 1
      {31, 0, 0x8F},  // foreground 16 and up: blinking foreground - 16
      {16, 4, 0xC0},
  };
  for (const auto& c : cases) {
    Screen s;
    s.set_colors(c.foreground, c.background);
    EXPECT_EQ(s.attribute(), c.attribute) << c.foreground << " on " << c.background;
    s.clear_window();
    EXPECT_EQ(s.attribute_at(25, 80), c.attribute);
  }
  Screen s;
  s.set_colors(15, 1);
  s.set_foreground(20);  // COLOR f keeps the background
  EXPECT_EQ(s.attribute(), 0x94);
  s.write("x");
  EXPECT_EQ(s.attribute_snapshot(0).substr(0, 4), "9407");
}

TEST(Screen, ProgramOutputHandlesLineEndsTabsBackspaceAndClear) {
  struct Case {
    const char* output;
    std::vector<std::string> rows;  // rows 2 onwards (row 1 holds the title)
    int cursor_row;
    int cursor_column;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two", ""}, 4, 1},  // CR LF is one line end
      {"one\ntwo", {"one", "two"}, 3, 4},            // a lone LF is a line end too
      {"abc\rX", {"Xbc"}, 2, 2},                     // CR alone goes back to column 1
      {"ab\bc", {"ac"}, 2, 3},                       // BS moves back without erasing
      {"a\tb\tc", {"a       b       c"}, 2, 18},      // tab stops every 8 columns
      {"ding\a!", {"ding!"}, 2, 6},                  // BEL shows nothing
      {"old\r\n\x1b[2J\x1b[Hnew", {"new", ""}, 2, 4},  // the shell's cls: window cleared, home
      {"a\x1b[1mb\x1b[Kc", {"abc"}, 2, 4},           // other sequences are dropped
  };
  for (const auto& c : cases) {
    Screen s;
    draw_title_bar(s, "TITLE");
    s.write_program_output(c.output);
    const auto rows = rows_of(s);
    EXPECT_EQ(rows[0], "TITLE") << c.output;
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rows[i + 1], c.rows[i]) << c.output;
    EXPECT_EQ(s.cursor_row(), c.cursor_row) << c.output;
    EXPECT_EQ(s.cursor_column(), c.cursor_column) << c.output;
  }
  // Output arrives in pieces of any size: a sequence split across two pieces.
  Screen s;
  s.write("junk");
  s.write_program_output("\x1b[");
  s.write_program_output("2Jok");
  EXPECT_EQ(row(s, 1), "ok");
}

TEST(Screen, EraseBackGoesOverTheRowStartButNotAboveTheWindow) {
  Screen s;
  s.set_window(2, 25);
  s.locate(3, 79);
  s.write("ab");  // b in column 80, wrap pending
  s.erase_back();
  EXPECT_EQ(s.character_at(3, 80), ' ');
  EXPECT_EQ(s.cursor_column(), 80);
  s.locate(3, 1);
  s.erase_back();
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_column(), 80);
  s.locate(2, 1);
  s.erase_back();
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(Screen, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  Screen s;
  const std::function<void()> calls[] = {
      [&] { s.locate(26, 1); },     [&] { s.locate(1, 81); },  [&] { s.locate(0, 1); },
      [&] { s.set_colors(32, 0); }, [&] { s.set_colors(0, 16); }, [&] { s.set_window(10, 5); },
      [&] { s.set_page(2); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const platform::RunTimeError& e) {
      EXPECT_EQ(e.code(), 5);
    }
  }
}

// Everything a saved screen carries shows in what the copy does next: the
// cells of both pages, each page's cursor and pending wrap, the active page,
// the colours and the text window.
TEST(Screen, SavedScreenGoesOnExactlyAsTheOriginal) {
  Screen original;
  original.locate(25, 75);
  original.write(std::string("\x00\x0A\x0D\xFF\xDB\x1A", 6));  // every byte value is a character
  original.set_page(1);
  original.set_colors(20, 12);  // blinking red on light red (shown as red)
  original.set_window(3, 20);
  original.locate(20, 78);
  original.write("end");  // column 80 written: the wrap is pending

  auto copy = Screen::from_bytes(original.to_bytes());
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->to_bytes(), original.to_bytes());
  for (Screen* s : {&original, &*copy}) {
    s->write("next");  // wraps onto row 21 of the window: it scrolls, row 2 stays
    s->set_page(0);
    s->write("zz");  // page 0 goes on where its own cursor was
  }
  for (int page = 0; page < Screen::pages; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(copy->text_snapshot(page), original.text_snapshot(page));
    EXPECT_EQ(copy->attribute_snapshot(page), original.attribute_snapshot(page));
  }
  EXPECT_EQ(copy->cursor_row(), original.cursor_row());
  EXPECT_EQ(copy->cursor_column(), original.cursor_column());
  EXPECT_EQ(copy->character_at(25, 75), 0x00);
  EXPECT_EQ(copy->character_at(25, 80), 0x1A);
  copy->set_page(1);
  EXPECT_EQ(row(*copy, 19), "                                                                             end");
  EXPECT_EQ(row(*copy, 20), "next");
  EXPECT_EQ(copy->attribute_at(20, 1), 0xC4);
}

// Bytes that are not a whole saved screen give nothing, never a model with
// the cursor or the window off the screen.
TEST(Screen, BrokenSavedScreensAreRefused) {
  const std::string good = Screen().to_bytes();
  const auto header_end = good.find("\ncursor");
  const std::string cells = good.substr(good.size() - 8000);
  const std::string head = "KARVO SCREEN STATE 1\n";
  auto with = [&](const std::string& general, const std::string& cursor0) {
    return head + general + "\n" + cursor0 + "\ncursor 1 1 0\n" + cells;
  };
  const std::string ok_general = "page 0 colors 7 0 window 1 25";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"another file", "@echo off\r\n"},
      {"a later layout", "KARVO SCREEN STATE 2" + good.substr(head.size() - 1)},
      {"cells cut short", good.substr(0, good.size() - 1)},
      {"a byte after the cells", good + "x"},
      {"header only", good.substr(0, header_end)},
      {"page 2", with("page 2 colors 7 0 window 1 25", "cursor 1 1 0")},
      {"foreground 32", with("page 0 colors 32 0 window 1 25", "cursor 1 1 0")},
      {"background 16", with("page 0 colors 7 16 window 1 25", "cursor 1 1 0")},
      {"window upside down", with("page 0 colors 7 0 window 9 8", "cursor 1 1 0")},
      {"window below the screen", with("page 0 colors 7 0 window 1 26", "cursor 1 1 0")},
      {"a word missing", with("page 0 colors 7 window 1 25", "cursor 1 1 0")},
      {"not a number", with("page 0 colors 7 x window 1 25", "cursor 1 1 0")},
      {"cursor row 0", with(ok_general, "cursor 0 1 0")},
      {"cursor column 81", with(ok_general, "cursor 1 81 0")},
      {"negative column", with(ok_general, "cursor 1 -1 0")},
      {"wrap neither 0 nor 1", with(ok_general, "cursor 1 1 2")},
      {"a blank too many", with(ok_general, "cursor 1 1  0")},
  };
  EXPECT_TRUE(Screen::from_bytes(with(ok_general, "cursor 25 80 1")).has_value()) << "the table's base is sound";
  for (const auto& c : cases) {
    EXPECT_FALSE(Screen::from_bytes(c.bytes).has_value()) << c.what;
  }
}

}  // namespace
