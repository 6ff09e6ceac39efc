// tormeld: the saved-game fixer. Exit status 0 when the name was written,
// 1 when it was refused or a run-time error ended the program.
#include "common/error_reports.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "utilities/fixer/fixer.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    return common::run_screen_program({"TORMELD", false}, [](platform::Console& console) {
      if (!fixer::fix_saved_game(console, platform::dos())) platform::exit_program(1);
    });
  });
}
