// The menu: the world list and the titles loaded once, pages of 23 worlds
// with the selected row highlighted, and the keys that move, page, edit a
// title, quit or launch.
#include <string>
#include <unordered_map>
#include <vector>

#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/title_bar.h"
#include "menu/menu_program.h"
#include "platform/files.h"

namespace menu {

namespace {

constexpr int page_rows = 23;
constexpr int title_column = 20;
constexpr int number_column = 70;
constexpr char enter_key = 13;

// The keypad's 8, 2, 9 and 3 with NumLock off send Up, Down, PgUp and PgDn,
// as the cursor keys do: the menu takes those keys as the digits its help
// line names, whichever way the keypad sends them.
char menu_key(const platform::Key& key) {
  switch (key.extended) {
    case platform::ExtendedKey::up: return '8';
    case platform::ExtendedKey::down: return '2';
    case platform::ExtendedKey::page_up: return '9';
    case platform::ExtendedKey::page_down: return '3';
    case platform::ExtendedKey::none: break;
  }
  return static_cast<char>(key.character);
}

// Rewrites every cell of a screen row in the current colours, keeping the
// characters shown there.
void repaint_row(platform::Screen& screen, int row, int foreground, int background) {
  screen.set_colors(foreground, background);
  for (int column = 1; column <= platform::Screen::columns; ++column) {
    const char shown = static_cast<char>(screen.character_at(row, column));
    screen.locate(row, column);
    screen.write(std::string_view(&shown, 1));
  }
}

WorldTables load_tables(MenuProgram& program) {
  WorldTables tables;
  platform::TextInput worlds(program.fs, common::menu_file::worlds);
  // Read first, then test: an empty file is "Input past end of file", and an
  // empty last line gives a world with an empty name.
  do {
    tables.worlds.push_back(common::read_item(worlds));
  } while (!worlds.at_end());
  const auto count = tables.worlds.size();
  program.show(common::number_form(static_cast<double>(count)) +
               " worlds found in world database");
  tables.titles.assign(count, std::string());

  program.show("Loading titles...");
  worlds.close();
  // The world numbers of each name (a name may stand more than once), so
  // that matching costs one look-up per record, not one pass over the list.
  std::unordered_map<std::string, std::vector<std::size_t>> numbers_of;
  for (std::size_t i = 0; i < count; ++i) numbers_of[tables.worlds[i]].push_back(i);
  platform::TextInput desc(program.fs, common::menu_file::desc);
  // Test first: desc may be empty. A later record of the same name wins.
  while (!desc.at_end()) {
    const std::string name = common::read_item(desc);
    std::string title = common::read_line(desc);
    const auto found = numbers_of.find(name);
    if (found == numbers_of.end()) continue;
    for (std::size_t i : found->second) tables.titles[i] = title;
  }
  desc.close();
  return tables;
}

}  // namespace

void write_menu_entry(platform::Screen& screen, std::string_view name, std::string_view title,
                      int world_number) {
  const int row = screen.cursor_row();
  screen.write(name.substr(0, title_column - 1));
  screen.locate(row, title_column);
  screen.write(title.substr(0, number_column - title_column));
  screen.locate(row, number_column);
  screen.write(common::number_form(world_number));
}

void menu_loop(MenuProgram& program) {
  const common::Place place("menu_loop");
  platform::Screen& screen = program.screen();

  common::show_title_bar(screen, "Loading master world list...");
  screen.clear_window();
  program.show("Loading worlds...");
  WorldTables tables = load_tables(program);
  const int world_count = static_cast<int>(tables.worlds.size());

  screen.clear_window();
  common::show_title_bar(screen, menu_help_line);
  int page = 1;
  int row = 1;
  int last_page_count = 0;  // 0 while the page shown is not the last one
  bool leave = false;
  std::string chosen_name;

  while (!leave) {
    // Draw page `page`.
    last_page_count = 0;
    screen.clear_window();
    for (int i = page_rows * page - (page_rows - 1); i <= page_rows * page; ++i) {
      write_menu_entry(screen, tables.worlds[i - 1], tables.titles[i - 1], i);
      screen.new_line();
      if (i == world_count) {
        last_page_count = world_count;
        while (last_page_count >= page_rows + 1) last_page_count -= page_rows;
        if (row > last_page_count) row = last_page_count;
        break;
      }
    }

    bool redraw = false;
    while (!redraw) {
      repaint_row(screen, row + 1, 15, 1);
      screen.set_colors(0, 7);

      char key = 0;
      for (;;) {
        key = menu_key(program.console.read_pc_key());
        if (key == '2' || key == '8' || key == '9' || key == '3' || key == 't' || key == 'T' ||
            key == 'q' || key == 'Q' || key == enter_key) {
          break;
        }
      }

      if (key == '2' || key == '8') {
        const int new_row = key == '2' ? row + 1 : row - 1;
        const bool refused = new_row < 1 || new_row == page_rows + 1 ||
                             (last_page_count != 0 && new_row > last_page_count);
        if (!refused) {
          repaint_row(screen, row + 1, 0, 7);
          row = new_row;
          repaint_row(screen, row + 1, 0, 7);
        }
      }
      if (key == '9' || key == '3') {
        const int new_page = key == '9' ? page - 1 : page + 1;
        const bool refused = new_page < 1 || (key == '3' && last_page_count != 0);
        if (!refused) {
          page = new_page;
          redraw = true;
        }
      }
      if (key == 't' || key == 'T') {
        change_title(program, tables, page_rows * (page - 1) + row, row);
      }
      if (key == 'q' || key == 'Q') {
        redraw = true;
        leave = true;
        chosen_name.clear();
      }
      if (key == enter_key) {
        chosen_name = tables.worlds[page_rows * (page - 1) + row - 1];
        redraw = true;
        leave = true;
      }
    }
  }

  if (chosen_name.empty()) quit_path(program);
  launch_world(program, chosen_name);
}

}  // namespace menu
