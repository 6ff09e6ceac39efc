// tormeld: the saved-game fixer. Exit status 0 when the name was written,
// 1 when it was refused or a run-time error ended the program, 130 when
// another window uses the drive.
#include "common/error_reports.h"
#include "common/menu_directory_hold.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "utilities/fixer/fixer.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    return common::run_screen_program({"TORMELD", false}, [](platform::Console& console) {
      // Started by hand in the menu directory, between runs of the menu.
      common::hold_menu_directory(console, platform::dos(), ".");
      if (!fixer::fix_saved_game(console, platform::dos())) platform::exit_program(1);
    });
  });
}
