// The menu program in a real terminal: the title bar in bright white on
// blue, the menu page, and the highlight moved by "2".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/menu/menu_fixture.h"
#include "tests/support/tmux.h"
#include "zzt/world_format.h"

namespace {

using Colours = std::pair<int, int>;  // SGR foreground, background
constexpr Colours title_colours{97, 44};      // 15 on 1
constexpr Colours highlight_colours{97, 44};  // 15 on 1
constexpr Colours text_colours{30, 47};       // 0 on 7

// The text and the colours of the first cell of every row of a capture with
// escapes. tmux writes a colour only where it changes, so the state is
// carried from row to row.
struct Row {
  std::string text;
  Colours first_cell{39, 49};
};

std::vector<Row> parse_capture(const std::string& capture) {
  std::vector<Row> rows(1);
  Colours current{39, 49};
  bool row_started = false;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    const char c = capture[i];
    if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::string params = capture.substr(i + 2, end - i - 2);
        if (params.empty()) params = "0";
        std::size_t start = 0;
        while (start <= params.size()) {
          const std::size_t semi = params.find(';', start);
          const int code = std::stoi(params.substr(start, semi - start));
          if (code == 0) current = {39, 49};
          else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97) || code == 39) current.first = code;
          else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107) || code == 49) current.second = code;
          if (semi == std::string::npos) break;
          start = semi + 1;
        }
      }
      i = end;
      continue;
    }
    if (c == '\n') {
      rows.emplace_back();
      row_started = false;
      continue;
    }
    if (!row_started) {
      rows.back().first_cell = current;
      row_started = true;
    }
    rows.back().text += c;
  }
  return rows;
}

// Polls the terminal until `done` holds for its rows, at most about ten
// seconds; returns the last rows seen.
template <typename Condition>
std::vector<Row> wait_for_rows(test_support::Tmux& tmux, Condition done) {
  std::vector<Row> rows;
  for (int attempt = 0; attempt < 200; ++attempt) {
    rows = parse_capture(tmux.capture(true));
    if (done(rows)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return rows;
}

// The menu program on `drive` in a terminal of `width` x `height`, after
// the shell has run `before`.
test_support::Tmux start_menu(const menu_test::MenuDrive& drive, const std::string& before = "", int width = 80,
                              int height = 25) {
  const std::string command = before + "cd '" + drive.menu_dir().string() + "' && exec '" +
                              (test_support::bin_dir() / "karvoexe").string() + "'";
  return test_support::Tmux("/bin/sh", {"-c", command},
                            {{"TERM", "xterm-256color"},
                             {"KARVO_DRIVE_C", drive.root().string()},
                             {"KARVO_COMMAND_TAIL", menu_test::karvo_tail},
                             {"COMSPEC", "C:\\COMMAND.COM"}},
                            width, height);
}

TEST(MenuInTerminal, ShowsTheTitleBarAndMovesTheHighlight) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  menu_test::MenuDrive drive;
  std::string worlds = "WELCOME\r\nTOWN\r\nCAVES\r\n";
  for (int i = 4; i <= 24; ++i) worlds += "W" + std::to_string(i) + "\r\n";  // a second page
  drive.write("WORLDS", worlds);
  test_support::Tmux tmux = start_menu(drive);
  ASSERT_TRUE(tmux.wait_for("ENTER-Play,Q-Quit")) << tmux.last_capture();

  auto rows = wait_for_rows(tmux, [](const std::vector<Row>& r) {
    return r.size() > 4 && r[1].first_cell == highlight_colours;
  });
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(rows[0].first_cell, title_colours);
  EXPECT_EQ(rows[0].text.substr(0, 72),
            "        ENTER-Play,Q-Quit,T-Change title,Numpad 8,2:Move 9,3:Page change");
  EXPECT_EQ(rows[1].text.substr(0, 36), "WELCOME            Welcome to Karvo ");
  EXPECT_EQ(rows[1].first_cell, highlight_colours);
  EXPECT_EQ(rows[2].text.substr(0, 4), "TOWN");
  EXPECT_EQ(rows[2].first_cell, text_colours);

  tmux.type("2");
  rows = wait_for_rows(tmux, [](const std::vector<Row>& r) {
    return r.size() > 4 && r[2].first_cell == highlight_colours;
  });
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(rows[1].first_cell, text_colours) << tmux.last_capture();
  EXPECT_EQ(rows[2].first_cell, highlight_colours) << tmux.last_capture();
  EXPECT_EQ(rows[3].first_cell, text_colours) << tmux.last_capture();
  EXPECT_EQ(rows[2].text.substr(0, 4), "TOWN");

  // The keypad with NumLock off sends Up and PgDn: they act as 8 and 3.
  tmux.press("Up");
  rows = wait_for_rows(tmux, [](const std::vector<Row>& r) {
    return r.size() > 4 && r[1].first_cell == highlight_colours;
  });
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(rows[2].first_cell, text_colours) << tmux.last_capture();
  tmux.press("NPage");
  rows = wait_for_rows(tmux, [](const std::vector<Row>& r) { return r.size() > 4 && r[1].text.substr(0, 3) == "W24"; });
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(rows[1].text.substr(0, 3), "W24") << tmux.last_capture();
  EXPECT_EQ(rows[1].first_cell, highlight_colours) << tmux.last_capture();

  tmux.type("q");
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.last_capture();
  EXPECT_NE(tmux.capture().find("Exit condition:Quitted"), std::string::npos) << tmux.last_capture();
}

// In a window larger than the screen, the shell's earlier text neither
// shows right of the menu nor below it: the shell filled the window with
// lines reaching past column 80 and went back to the top-left corner, so
// the menu lies over them.
TEST(MenuInTerminal, AWiderAndTallerWindowShowsNothingOfTheShellBesideOrBelowTheMenu) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  menu_test::MenuDrive drive;
  const std::string fill_the_window =
      "i=1; while [ $i -le 29 ]; do printf '%-80s%s\\n' \"shell line $i\" \"BEYOND-$i\"; i=$((i+1)); done; "
      "printf '\\033[H'; ";
  test_support::Tmux tmux = start_menu(drive, fill_the_window, 100, 30);
  ASSERT_TRUE(tmux.wait_for("ENTER-Play,Q-Quit")) << tmux.last_capture();
  const auto rows = wait_for_rows(tmux, [](const std::vector<Row>& r) {
    return std::none_of(r.begin(), r.end(), [](const Row& row) { return row.text.find("BEYOND") != std::string::npos; });
  });
  ASSERT_GT(rows.size(), 25u) << tmux.last_capture();
  EXPECT_EQ(rows[1].text.substr(0, 7), "WELCOME") << tmux.last_capture();
  for (std::size_t r = 0; r < 25; ++r) {
    const std::string& text = rows[r].text;
    EXPECT_EQ(text.find_first_not_of(' ', 80), std::string::npos) << "row " << r + 1 << ": " << text;
  }
  for (std::size_t r = 25; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].text.find_first_not_of(' '), std::string::npos) << "row " << r + 1 << ": " << rows[r].text;
  }

  tmux.type("q");
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.last_capture();
}

// A window made smaller than 80 x 25 while the menu shows asks, in one
// line, to be enlarged; large enough again, it shows the menu as it is by
// then (a key typed meanwhile has moved the highlight).
TEST(MenuInTerminal, AWindowTooSmallAsksToBeEnlargedAndTheMenuComesBackWhenItIs) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  menu_test::MenuDrive drive;
  drive.write("WORLDS", "WELCOME\r\nTOWN\r\nCAVES\r\n");
  test_support::Tmux tmux = start_menu(drive);
  ASSERT_TRUE(tmux.wait_for("ENTER-Play,Q-Quit")) << tmux.last_capture();

  tmux.resize(60, 20);
  ASSERT_TRUE(tmux.wait_for("Enlarge the window to 80x25 to go on (it is 60x20).")) << tmux.last_capture();
  const std::string small = tmux.capture();
  EXPECT_EQ(small.find("WELCOME"), std::string::npos) << small;
  EXPECT_EQ(small.find("ENTER-Play"), std::string::npos) << small;

  tmux.type("2");
  tmux.resize(80, 25);
  const auto rows = wait_for_rows(tmux, [](const std::vector<Row>& r) {
    return r.size() > 3 && r[0].text.find("ENTER-Play,Q-Quit") != std::string::npos && r[2].first_cell == highlight_colours;
  });
  ASSERT_GT(rows.size(), 3u) << tmux.last_capture();
  EXPECT_EQ(rows[1].text.substr(0, 7), "WELCOME") << tmux.last_capture();
  EXPECT_EQ(rows[1].first_cell, text_colours) << tmux.last_capture();
  EXPECT_EQ(rows[2].text.substr(0, 4), "TOWN") << tmux.last_capture();
  EXPECT_EQ(rows[2].first_cell, highlight_colours) << tmux.last_capture();
  EXPECT_EQ(tmux.capture().find("Enlarge the window"), std::string::npos) << tmux.last_capture();

  tmux.type("q");
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.last_capture();
}

// The view of key V through the terminal: shown in a window larger than
// 80 x 25, asked to be enlarged when the window shrinks, back when it is
// large enough, and the menu back at a key.
TEST(MenuInTerminal, TheWorldViewComesBackAfterTheWindowShrinksAndGrows) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  menu_test::MenuDrive drive;
  drive.drive().put("ZZT/TOWN.ZZT", world_format::make_world({"TOWN", {"Town square"}, false}));
  drive.write("WORLDS", "WELCOME\r\nTOWN\r\n");
  test_support::Tmux tmux = start_menu(drive, "", 100, 30);
  ASSERT_TRUE(tmux.wait_for("ENTER-Play,Q-Quit")) << tmux.last_capture();
  tmux.type("2V");
  ASSERT_TRUE(tmux.wait_for("Town square")) << tmux.last_capture();
  EXPECT_EQ(tmux.capture().find("ENTER-Play"), std::string::npos) << tmux.last_capture();

  tmux.resize(60, 20);
  ASSERT_TRUE(tmux.wait_for("Enlarge the window to 80x25 to go on (it is 60x20).")) << tmux.last_capture();
  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.wait_for("Town square")) << tmux.last_capture();
  EXPECT_NE(tmux.capture().find("TOWN"), std::string::npos) << tmux.last_capture();

  tmux.type("x");
  ASSERT_TRUE(tmux.wait_for("ENTER-Play,Q-Quit")) << tmux.last_capture();
  EXPECT_EQ(tmux.capture().find("Town square"), std::string::npos) << tmux.last_capture();
  tmux.type("q");
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.last_capture();
}

}  // namespace
