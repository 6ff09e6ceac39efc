// The regular ends of the menu program (the quit path and end_program) and
// the error report that precedes the fatal error report once the directory
// scan has begun.
#include <string>

#include "common/batch_files.h"
#include "common/error_reports.h"
#include "common/number_forms.h"
#include "common/screen_colours.h"
#include "menu/menu_program.h"
#include "platform/directory_hold.h"
#include "platform/files.h"
#include "platform/program.h"

#ifndef KARVO_MAINTAINER_CONTACT
#error "KARVO_MAINTAINER_CONTACT must be defined by the build"
#endif

namespace menu {

void quit_path(MenuProgram& program) {
  const common::Place place("quit_path");
  // karvo.bat runs it once the program has ended.
  common::write_cont_bat(program.fs, program.config.menu_directory_slash,
                         common::farewell_cont_bat_lines());
  end_program(program, ExitCondition::quitted);
}

void end_program(MenuProgram& program, ExitCondition exit_condition) {
  const common::Place place("end_program");
  platform::Screen& screen = program.screen();
  screen.set_colors(common::dos_colours);
  // Only quitting clears the screen: after a launch or a bad saved game its
  // messages stay visible above these lines.
  if (exit_condition == ExitCondition::quitted) {
    screen.set_window(1, platform::Screen::rows);
    screen.clear_window();
  }
  program.show("End of program!");
  program.show("Exit condition:" + std::string(exit_condition_text(exit_condition)));
  screen.write(std::string(platform::Screen::columns, ' '));
  // A launch: the world is out for the game that cont.bat starts next, so
  // the window keeps the menu directory until its next menu takes it back.
  if (exit_condition == ExitCondition::success) platform::keep_hold_for_next_program();
  // A quit ends the window's cycle: the drive is free at once.
  if (exit_condition == ExitCondition::quitted) platform::let_go_of_hold();
  platform::exit_program(0);
}

void error_report(MenuProgram& program, const platform::RunTimeError& error) {
  program.show("--ERROR--");
  program.show("Report to " KARVO_MAINTAINER_CONTACT);
  // This program has no line numbers: the location is always 0.
  program.show("Line:" + common::number_form(0));
  program.show("Code:" + common::number_form(error.code()));
  throw error;
}

}  // namespace menu
