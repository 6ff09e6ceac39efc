// karvoexe: the menu program. All of it runs inside the screen program
// frame, which turns a run-time error into the fatal error report.
#include "common/error_reports.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    return common::run_screen_program({"KARVOEXE", true}, [](platform::Console& console) {
      menu::MenuProgram program{.console = console, .fs = platform::dos()};
      menu::run_menu_program(program);
    });
  });
}
