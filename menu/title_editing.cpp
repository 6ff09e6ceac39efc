// The change-title dialog behind the menu's T key. It runs on the second
// display page so that the menu page stays intact behind it, stores the
// title in `desc` and repaints the one menu row that changed.
#include <optional>
#include <string>

#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/screen_colours.h"
#include "common/title_bar.h"
#include "common/titles_file.h"
#include "menu/menu_keys.h"
#include "menu/menu_program.h"

namespace menu {

namespace {

constexpr int dialog_page = 1;
constexpr int menu_page = 0;

// The title typed, or nothing when the player leaves the dialog with
// Escape. A title cannot be removed: an empty line asks again on the next
// row.
std::optional<std::string> read_new_title(MenuProgram& program) {
  std::optional<std::string> title;
  do {
    program.screen().write("Enter new title:");
    title = program.console.read_line_or_escape();
  } while (title && title->empty());
  return title;
}

}  // namespace

void change_title(MenuProgram& program, WorldTables& tables, int world_number, int row) {
  const common::Place place("change_title");
  platform::Screen& screen = program.screen();
  const std::size_t index = static_cast<std::size_t>(world_number - 1);

  screen.set_page(dialog_page);
  common::show_title_bar(screen, "Change title");
  screen.clear_window();

  program.show("ID number:" + common::number_form(world_number));
  program.show(tables.worlds[index]);
  if (!tables.titles[index].empty()) {
    program.show("Current title:" + tables.titles[index]);
  } else {
    program.show("No current title.");
  }

  const std::string name = tables.worlds[index];
  // The name line must read back as this world's name at the next start: a
  // name with a comma (possible in a hand-edited world list) goes in
  // quotes, or every later record of desc would be shifted.
  const auto name_line = common::item_line(name);
  if (!name_line) {
    program.show("This world's name cannot be stored in desc, so it cannot have a title.");
    program.show("Push a key...");
    program.wait_key();
  } else {
    if (const auto title = read_new_title(program)) {
      common::write_title(program.fs, name, *title);
      tables.titles[index] = *title;
    }
  }
  const std::string& title = tables.titles[index];

  // Page 0 still shows the menu as it was; only the edited row changes.
  screen.set_page(menu_page);
  screen.set_colors(common::selected_entry_colours);
  screen.locate(row + 1, 1);
  screen.write(std::string(platform::Screen::columns - 1, ' '));
  screen.locate(row + 1, 1);
  write_menu_entry(screen, name, title, world_number);

  common::show_title_bar(screen, menu_help_line);
}

}  // namespace menu
