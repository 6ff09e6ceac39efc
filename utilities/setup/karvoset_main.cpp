// karvoset: the setup program.
#include "common/error_reports.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "utilities/setup/setup.h"

int main(int argc, char** argv) {
  platform::start_program(argc, argv);
  common::run_screen_program({"KARVOSET", false}, [](platform::Console& console) {
    setup::run_setup(console, platform::dos());
  });
}
