// The menu: the world list and the titles loaded once, pages of 23 worlds
// with the selected row highlighted, and the keys that move, page, edit a
// title, quit or launch, show a world's title screen or find a world.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/collection.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/screen_colours.h"
#include "common/title_bar.h"
#include "menu/menu_keys.h"
#include "menu/menu_program.h"
#include "platform/files.h"

namespace menu {

namespace {

constexpr int page_rows = 23;
constexpr int title_column = 20;
constexpr int number_column = 70;

// Rewrites every cell of a screen row in the given colours, keeping the
// characters shown there.
void repaint_row(platform::Screen& screen, int row, platform::Colours colours) {
  screen.set_colors(colours);
  for (int column = 1; column <= platform::Screen::columns; ++column) {
    const char shown = static_cast<char>(screen.character_at(row, column));
    screen.locate(row, column);
    screen.write(std::string_view(&shown, 1));
  }
}

WorldTables load_tables(MenuProgram& program) {
  WorldTables tables;
  tables.worlds = common::read_world_list(program.fs);
  program.show(common::number_form(static_cast<double>(tables.worlds.size())) +
               " worlds found in world database");
  program.show("Loading titles...");
  tables.titles = common::read_titles(program.fs, tables.worlds);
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

namespace {

// Where the menu stands: the page shown and the selected row on it (both
// from 1), and how many worlds the page holds when it is the last one.
struct MenuPosition {
  int page = 1;
  int row = 1;
  int last_page_count = 0;  // 0 while the page shown is not the last one
  int world_number() const { return page_rows * (page - 1) + row; }
};

// Draws the page of `position` below the title bar; on the last page, the
// selection moves up to its last world when it stood below it.
void draw_page(platform::Screen& screen, const WorldTables& tables, MenuPosition& position) {
  const int world_count = static_cast<int>(tables.worlds.size());
  const int page = position.page;
  position.last_page_count = 0;
  screen.clear_window();
  for (int i = page_rows * page - (page_rows - 1); i <= page_rows * page; ++i) {
    write_menu_entry(screen, tables.worlds[i - 1], tables.titles[i - 1], i);
    screen.new_line();
    if (i == world_count) {
      int count = world_count;
      while (count >= page_rows + 1) count -= page_rows;
      position.last_page_count = count;
      if (position.row > count) position.row = count;
      break;
    }
  }
}

// Waits for a key of the menu's key table; every other key is ignored.
MenuCommand wait_for_command(MenuProgram& program) {
  for (;;) {
    if (const auto command = menu_command(program.console.read_pc_key())) return *command;
  }
}

// One row up or down on the page shown; refused at its first and last row.
void move_selection(platform::Screen& screen, MenuPosition& position, int step) {
  const int new_row = position.row + step;
  const bool refused = new_row < 1 || new_row == page_rows + 1 ||
                       (position.last_page_count != 0 && new_row > position.last_page_count);
  if (refused) return;
  repaint_row(screen, position.row + 1, common::text_area_colours);
  position.row = new_row;
  repaint_row(screen, position.row + 1, common::text_area_colours);
}

// One page back or on; refused before the first page and after the last.
// Returns whether the page changed.
bool turn_page(MenuPosition& position, int step) {
  const int new_page = position.page + step;
  const bool refused = new_page < 1 || (step > 0 && position.last_page_count != 0);
  if (refused) return false;
  position.page = new_page;
  return true;
}

// Finding a world by a word of its name or title (key /): the text typed
// on the bottom line, the highlight moving as each character is typed.
class WorldFinder {
 public:
  explicit WorldFinder(const WorldTables& tables) : tables_(tables) {}

  std::optional<int> find_from(const std::string& text, int start) {
    // Made at the first find, not at every start of the menu.
    if (!search_) search_.emplace(tables_);
    return search_->find_from(text, start);
  }

  // Runs the find from the key / on: until ENTER or Escape.
  void run(MenuProgram& program, MenuPosition& position) {
    platform::Screen& screen = program.screen();
    const MenuPosition before = position;
    std::string text;
    show_bottom_line(screen, "Find: ");
    for (;;) {
      const platform::Key key = program.console.read_pc_key();
      if (key.character == enter) {
        if (text.empty() && !last_text_.empty()) repeat(program, position);
        if (!text.empty()) last_text_ = text;
        break;
      }
      if (key.character == escape) {
        move_to(screen, position, before.world_number() - 1);
        break;
      }
      if (key.character == backspace) {
        if (!text.empty()) text.pop_back();
      } else if (key.character >= ' ' && key.character != 127 && text.size() < longest_text) {
        text += static_cast<char>(key.character);
      } else {
        continue;  // a key without a character of its own
      }
      const auto found = text.empty() ? std::optional<int>(position.world_number() - 1)
                                      : find_from(text, position.world_number() - 1);
      if (found) {
        move_to(screen, position, *found);
        show_bottom_line(screen, "Find: " + text);
      } else {
        show_bottom_line(screen, "No world holds " + text);
      }
    }
    show_bottom_line(screen, "");
  }

 private:
  static constexpr std::uint8_t enter = '\r', escape = 27, backspace = 8;
  static constexpr std::size_t longest_text = platform::Screen::columns - 15;  // "No world holds " fits

  // / then ENTER: the next world after the highlighted one that holds the
  // last text; when none does, the bottom line says so until a key.
  void repeat(MenuProgram& program, MenuPosition& position) {
    platform::Screen& screen = program.screen();
    const int count = static_cast<int>(tables_.worlds.size());
    const auto found = find_from(last_text_, position.world_number() % count);
    if (found && *found != position.world_number() - 1) {
      move_to(screen, position, *found);
      return;
    }
    if (found) return;  // the highlighted world is the only one
    show_bottom_line(screen, "No world holds " + last_text_);
    program.console.read_pc_key();
  }

  // Moves the highlight to world `index` (from 0), turning the page when it
  // is on another.
  void move_to(platform::Screen& screen, MenuPosition& position, int index) const {
    const int page = index / page_rows + 1, row = index % page_rows + 1;
    if (page != position.page) {
      position.page = page;
      position.row = row;
      draw_page(screen, tables_, position);
    } else {
      repaint_row(screen, position.row + 1, common::text_area_colours);
      position.row = row;
    }
    repaint_row(screen, position.row + 1, common::selected_entry_colours);
  }

  // The bottom row, blank in the menu's colours but for `text`.
  static void show_bottom_line(platform::Screen& screen, const std::string& text) {
    screen.set_colors(common::text_area_colours);
    screen.locate(platform::Screen::rows, 1);
    screen.write(std::string(platform::Screen::columns, ' '));
    screen.locate(platform::Screen::rows, 1);
    screen.write(text.substr(0, platform::Screen::columns));
  }

  const WorldTables& tables_;
  std::optional<WorldSearch> search_;
  std::string last_text_;
};

}  // namespace

void menu_loop(MenuProgram& program) {
  const common::Place place("menu_loop");
  platform::Screen& screen = program.screen();

  common::show_title_bar(screen, "Loading master world list...");
  screen.clear_window();
  program.show("Loading worlds...");
  WorldTables tables = load_tables(program);

  screen.clear_window();
  common::show_title_bar(screen, menu_help_line);
  MenuPosition position;
  WorldFinder finder(tables);
  for (;;) {
    draw_page(screen, tables, position);
    bool page_changed = false;
    while (!page_changed) {
      repaint_row(screen, position.row + 1, common::selected_entry_colours);
      screen.set_colors(common::text_area_colours);
      switch (wait_for_command(program)) {
        case MenuCommand::move_up: move_selection(screen, position, -1); break;
        case MenuCommand::move_down: move_selection(screen, position, +1); break;
        case MenuCommand::previous_page: page_changed = turn_page(position, -1); break;
        case MenuCommand::next_page: page_changed = turn_page(position, +1); break;
        case MenuCommand::change_title:
          change_title(program, tables, position.world_number(), position.row);
          break;
        case MenuCommand::view: {
          const int number = position.world_number();
          view_world(program, tables.worlds[number - 1], tables.titles[number - 1]);
          break;
        }
        case MenuCommand::find: finder.run(program, position); break;
        case MenuCommand::quit: quit_path(program);
        case MenuCommand::play: {
          const std::string& name = tables.worlds[position.world_number() - 1];
          // A world without a name cannot be unpacked: the menu ends as on Q.
          if (name.empty()) quit_path(program);
          launch_world(program, name);
        }
      }
    }
  }
}

}  // namespace menu
