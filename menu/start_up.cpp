// Start-up of the menu program: the refusal of a start that did not come
// through karvo.bat, the configuration, the guard form of cont.bat, the
// exclusion list and the saved-game counter, then the phases that follow
// in their fixed order.
#include <new>
#include <string>

#include "common/batch_files.h"
#include "common/config.h"
#include "common/error_reports.h"
#include "common/menu_directory_hold.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/screen_colours.h"
#include "common/show.h"
#include "common/title_bar.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/program.h"

namespace menu {

namespace {

// karvo.bat puts this byte on the command line; a start without it was
// typed by hand and would skip the batch file's cont.bat.
constexpr char start_marker = '\xff';

bool has_debug_letter(const std::string& tail) {
  for (char c : tail) {
    if (c == 'D' || c == 'd') return true;
  }
  return false;
}

void load_exclusions(MenuProgram& program) {
  platform::TextInput in(program.fs, common::menu_file::exclude);
  // Read first, then test: a file of one empty line still gives one (empty)
  // entry, and an empty file is "Input past end of file".
  do {
    program.exclusions.push_back(common::read_item(in));
    program.excluded_names.insert(platform::to_upper(program.exclusions.back()));
  } while (!in.at_end());
  in.close();
}

void load_saved_game_counter(MenuProgram& program) {
  platform::TextInput in(program.fs, common::menu_file::lastsg);
  program.saved_game_counter = common::round_half_even(common::read_number_item(in));
  in.close();
}

void show_loading_screen(platform::Screen& screen) {
  screen.set_colors(common::status_colours);
  screen.clear_window();
  screen.locate(1, 1);
  screen.set_colors(common::title_bar_colours);
  common::show_title_bar(screen, "Loading...");
}

// The configuration, then the menu directory made current and held, and
// both it and the ZZT directory rid of killed replacements' new files.
void load_configuration(MenuProgram& program) {
  program.show("Configuration file loading...");
  program.config = common::read_config(program.fs, 4);
  program.fs.change_directory(program.config.menu_directory);
  // Before anything here changes: another window may be using it.
  common::hold_menu_directory(program.console, program.fs, program.config.menu_directory);
  // The archiver unpacks a launch's files there; one killed midway leaves
  // its new file, which a start that replaces nothing there would keep.
  platform::sweep_stale_replacements(program.fs, program.config.zzt_directory);
}

// What the phases read: the exclusion list and the saved-game counter.
void load_exclusions_and_counter(MenuProgram& program) {
  program.show("Loading exclusion file...");
  load_exclusions(program);
  program.show(common::number_form(static_cast<double>(program.exclusions.size())) +
               " entries read.");
  load_saved_game_counter(program);
}

// What a launch or a run cut off left in the ZZT directory is put back.
void restore_zzt_directory(MenuProgram& program) {
  if (program.fs.exists(common::menu_file::cleanup)) {
    restore_after_launch(program);
  } else {
    // Files set aside by a launch or clean-up that was cut off before it
    // gave them back.
    give_back_set_aside_files(program);
  }
}

// From the directory scan on, a run-time error is reported with the
// maintainer contact before the fatal error report ends the program.
void run_phases(MenuProgram& program) {
  try {
    detect_new_worlds(program);
    detect_new_saved_games(program);
    menu_loop(program);
  } catch (const platform::RunTimeError& error) {
    if (program.error_report_armed) error_report(program, error);
    throw;
  } catch (const std::bad_alloc&) {
    // Running out of memory is run-time error 7 like any other: once armed,
    // the report comes first (unarmed, the program frame reports it alone).
    if (program.error_report_armed) {
      error_report(program, platform::RunTimeError(platform::error_code::out_of_memory));
    }
    throw;
  }
}

}  // namespace

void MenuProgram::show(std::string_view text) { common::show(screen(), text); }

bool MenuProgram::is_excluded(std::string_view name) const {
  return excluded_names.count(platform::to_upper(name)) > 0;
}

bool MenuProgram::is_file_in_zzt_directory(std::string_view listed_name) const {
  const std::string path = config.zzt_directory + "\\" + std::string(listed_name);
  return fs.is_file(path);
}

void run_menu_program(MenuProgram& program) {
  platform::Screen& screen = program.screen();
  const std::string& tail = platform::command_tail();

  const common::Place place("start_up");
  if (tail.find(start_marker) == std::string::npos) {
    // In the colours the screen already has; nothing else is touched.
    program.show("Type KARVO to start the program!");
    return;
  }
  program.debug = has_debug_letter(tail);

  show_loading_screen(screen);
  load_configuration(program);

  program.show("Writing spawning batch file...");
  common::write_cont_bat(program.fs, program.config.menu_directory_slash,
                         common::guard_cont_bat_lines());

  load_exclusions_and_counter(program);
  restore_zzt_directory(program);

  program.show("Welcome to Karvo!");
  program.show("");
  run_phases(program);
}

}  // namespace menu
