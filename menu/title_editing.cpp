// The change-title dialog behind the menu's T key. It runs on the second
// display page so that the menu page stays intact behind it, stores the
// title in `desc` and repaints the one menu row that changed.
#include <string>
#include <vector>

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

constexpr int dialog_page = 1;
constexpr int menu_page = 0;

std::string read_new_title(MenuProgram& program) {
  std::string title;
  // A title cannot be removed: an empty line asks again on the next row.
  do {
    program.screen().write("Enter new title:");
    title = program.console.read_line();
  } while (title.empty());
  return title;
}

void append_record(MenuProgram& program, const std::string& name_line, const std::string& title) {
  platform::TextOutput out(program.fs, common::menu_file::desc, platform::TextOutput::Mode::append);
  out.write_line(name_line);
  out.write_line(title);
  out.close();
}

// Replaces the title of the first record naming the world. The new file is
// written beside the old one and put in its place only when complete, so a
// failure on the way (a full disk) leaves every title as it was.
void rewrite_record(MenuProgram& program, const std::string& name_line, const std::string& title) {
  std::vector<std::string> lines;
  {
    platform::TextInput in(program.fs, common::menu_file::desc);
    do {
      lines.push_back(common::read_line(in));
    } while (!in.at_end());
    in.close();
  }

  bool found = false;
  // Only the name lines (entries 1, 3, 5 ...) are compared, so a title that
  // equals a world's name is never mistaken for a record.
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    if (lines[i] != name_line) continue;
    if (i + 1 < lines.size()) {
      lines[i + 1] = title;
    } else {
      lines.push_back(title);  // a name line left without its title line
    }
    found = true;
    break;
  }
  if (!found) {
    // Possible only in a hand-edited desc (a name line with leading blanks,
    // which loading skips but this exact comparison keeps): the title goes
    // into a record of its own, so that it is neither lost nor misplaced.
    lines.push_back(name_line);
    lines.push_back(title);
  }

  platform::ReplacingTextOutput out(program.fs, common::menu_file::desc);
  for (const std::string& line : lines) out.write_line(line);
  out.commit();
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
  const bool had_title = !tables.titles[index].empty();
  if (had_title) {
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
    const std::string title = read_new_title(program);
    if (had_title) {
      rewrite_record(program, *name_line, title);
    } else {
      append_record(program, *name_line, title);
    }
    tables.titles[index] = title;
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
