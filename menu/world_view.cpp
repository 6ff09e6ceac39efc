// The highlighted world's title screen over the menu (key V): board 0 as
// the game draws it, with the game's sidebar naming the world, its title
// and its saved games, drawn into the menu's own screen. The world is read
// where the menu keeps it, in memory; nothing on the drive changes. Any key
// puts back every cell of the menu as it was.
#include <optional>
#include <string>
#include <vector>

#include "common/collection.h"
#include "common/screen_colours.h"
#include "common/stored_world.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "zzt/world_format.h"
#include "zzt/world_screen.h"

namespace menu {

namespace {

// Paints the whole page, cell by cell in each cell's own colours, writing
// each run of cells of one colour at once.
void paint(platform::Screen& screen, const platform::Screen::Page& cells) {
  for (int row = 1; row <= platform::Screen::rows; ++row) {
    int column = 1;
    while (column <= platform::Screen::columns) {
      const auto index = [&](int c) {
        return static_cast<std::size_t>((row - 1) * platform::Screen::columns + c - 1);
      };
      const std::uint8_t attribute = cells[index(column)].attribute;
      std::string run;
      const int start = column;
      while (column <= platform::Screen::columns && cells[index(column)].attribute == attribute)
        run += static_cast<char>(cells[index(column++)].character);
      // The attribute's colours: foreground with blink as 16 and up, background 0-7.
      screen.set_colors((attribute & 0x0F) | ((attribute & 0x80) ? 16 : 0),
                        (attribute >> 4) & 0x07);
      screen.locate(row, start);
      screen.write(run);
    }
  }
}

// The screen as it is, to be put back.
struct SavedScreen {
  platform::Screen::Page cells;
  int row;
  int column;
};

SavedScreen save(const platform::Screen& screen) {
  return {screen.page_cells(screen.page()), screen.cursor_row(), screen.cursor_column()};
}

void restore(platform::Screen& screen, const SavedScreen& saved) {
  paint(screen, saved.cells);
  screen.locate(saved.row, saved.column);
  screen.set_colors(common::text_area_colours);
}

// The savegame names the saves index gives the world (its recorded world
// name in any case); none when the index cannot be read.
std::vector<std::string> saved_games_of(platform::FileSystem& fs, const std::string& name) {
  std::vector<std::string> names;
  try {
    for (const common::SavesRecord& record : common::read_saves_index(fs))
      if (!name.empty() && platform::equals_ignoring_case(record.world, name))
        names.push_back(record.savegame);
  } catch (const platform::RunTimeError&) {
  }
  return names;
}

// The title screen's cells, or the one line saying why the world cannot be
// read.
struct View {
  std::optional<platform::Screen::Page> cells;
  std::string why;
};

View title_screen(MenuProgram& program, const std::string& name, const std::string& title) {
  const std::string file_name = platform::to_upper(name) + ".ZZT";
  const std::string cannot = file_name + " cannot be read: ";
  std::optional<common::StoredWorld> stored;
  try {
    stored = common::read_stored_world(program.fs, program.config, file_name);
  } catch (const common::StoredWorldError& error) {
    return {std::nullopt, cannot + error.reason() + "."};
  }
  if (!stored) return {std::nullopt, cannot + "neither world.zip nor the ZZT directory holds it."};
  try {
    const world_format::Board board = world_format::read_board(stored->bytes, 0);
    const world_format::SidebarText sidebar{
        name, false, "", title, 0, board.name, saved_games_of(program.fs, name)};
    const auto drawn =
        world_format::draw_world_screen(board, world_format::PlayerTile::title_screen, sidebar);
    platform::Screen::Page cells;
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {drawn[i].character, drawn[i].colour};
    return {cells, ""};
  } catch (const world_format::FormatError& error) {
    if (error.is_damaged_world())
      return {std::nullopt, cannot + "the world is damaged (" + error.damage() + ")."};
    return {std::nullopt, cannot + "it is not a ZZT world."};
  }
}

}  // namespace

void draw_world_view(MenuProgram& program, const std::string& name, const std::string& title) {
  platform::Screen& screen = program.screen();
  const View view = title_screen(program, name, title);
  if (view.cells) {
    paint(screen, *view.cells);
  } else {
    // One line on the bottom row, in the menu's colours.
    screen.set_colors(common::text_area_colours);
    screen.locate(platform::Screen::rows, 1);
    std::string line = view.why.substr(0, platform::Screen::columns);
    line.resize(platform::Screen::columns, ' ');
    screen.write(line);
  }
  screen.locate(platform::Screen::rows, 1);
}

void view_world(MenuProgram& program, const std::string& name, const std::string& title) {
  platform::Screen& screen = program.screen();
  const SavedScreen saved = save(screen);
  draw_world_view(program, name, title);
  program.console.read_pc_key();
  restore(screen, saved);
}

}  // namespace menu
