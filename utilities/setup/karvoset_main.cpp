// karvoset: the setup program.
#include "common/error_reports.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "utilities/setup/setup.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    return common::run_screen_program({"KARVOSET", false}, [](platform::Console& console) {
      // The typed menu directory is made current inside this call, before the configuration and
      // batch files are written.
      setup::run_setup(console, platform::dos());
    });
  });
}
