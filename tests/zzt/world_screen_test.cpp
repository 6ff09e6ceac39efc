// The whole screen of a world: the board's 60 columns as draw_board gives
// them, and the sidebar's texts wrapped onto its 18 columns, cut where they
// do not fit, and the saved games that do not fit counted.
#include "zzt/world_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace wf = world_format;

wf::Board board() { return wf::read_board(wf::make_world({"W", {"Title screen"}, false}), 0); }

// The sidebar's rows 4-25 as text, right blanks dropped, joined by "|".
std::string sidebar(const std::vector<wf::Cell>& cells) {
  std::string said;
  for (int row = 4; row <= wf::screen_rows; ++row) {
    std::string line;
    for (int column = 61; column <= wf::screen_columns; ++column)
      line += static_cast<char>(
          cells[static_cast<std::size_t>((row - 1) * wf::screen_columns + column - 1)].character);
    line.erase(line.find_last_not_of(' ') + 1);
    said += line + "|";
  }
  return said;
}

TEST(WorldScreen, LongTextsWrapAtBlanksAndWhatDoesNotFitIsCountedOrCut) {
  std::vector<std::string> saves;
  for (int i = 1; i <= 12; ++i) saves.push_back("GAME" + std::to_string(i));
  const wf::SidebarText text{"CASTLE~1", false,
                             "",         "The very long title of a world that goes on and on",
                             0,          "A board name of fifty characters, all of them used",
                             saves};
  const auto cells = wf::draw_world_screen(board(), wf::PlayerTile::title_screen, text);
  ASSERT_EQ(cells.size(), 2000u);
  EXPECT_EQ(sidebar(cells),
            "|"
            " World:|  CASTLE~1||"
            " Title:|  The very long|  title of a world|  that goes on and||"
            " Board 0:|  A board name of|  fifty characters,|  all of them used||"
            " Saved games:|  GAME1|  GAME2|  GAME3|  GAME4|  GAME5|  GAME6|  and 6 more|");
  // The board is draw_board's, on the left 60 columns; the sidebar is blue.
  const auto drawn = wf::draw_board(board(), wf::PlayerTile::title_screen);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 60; ++x)
      EXPECT_EQ(cells[static_cast<std::size_t>(y * 80 + x)],
                drawn[static_cast<std::size_t>(y * 60 + x)]);
  EXPECT_EQ(cells[79].colour, 0x1F);
  EXPECT_EQ(cells[1999].colour, 0x1F);

  // A word longer than a line is cut at the line; a saved game names its world.
  const wf::SidebarText saved{
      "averyveryverylongsavedgamename.sav", true, "CAVES", "", 31, "Forest", std::nullopt};
  EXPECT_EQ(sidebar(wf::draw_world_screen(board(), wf::PlayerTile::drawn, saved)),
            "| Saved game:|  averyveryverylongs|  avedgamename.sav|| Of the world:|  CAVES|| Board "
            "31:|  Forest||" +
                std::string(11, '|'));
}

}  // namespace
