// quintel: the saved-game remover.
#include "common/error_reports.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "utilities/remover/removers.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    return common::run_screen_program({"QUINTEL", false}, [](platform::Console& console) {
      // A refusal does not come back here: it ends the program with status 1 from inside this
      // call.
      remover::remove_saved_game(console, platform::dos());
    });
  });
}
