// COMMAND.COM: "/C line" runs one command line, otherwise the prompt.
#include <exception>
#include <string>

#include "platform/file_system.h"
#include "platform/program.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "programs/shell/shell.h"

// Runs the shell on the command tail and returns its status, or 1 after an exception has been
// reported on standard error. The shell is built inside the try, so a failing start is reported
// too; a RunTimeError also shows its detail.
int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [&] {
    platform::name_shell_in_environment(argc > 0 ? argv[0] : nullptr);
    try {
      shell::Shell shell(platform::dos());
      return shell.run_command_tail(platform::command_tail());
    } catch (const platform::RunTimeError& error) {
      platform::write_error_text("COMMAND: " + platform::error_message(error.code()) + " (" +
                                 error.detail() + ")\r\n");
    } catch (const std::exception& error) {
      platform::write_error_text(std::string("COMMAND: ") + error.what() + "\r\n");
    }
    return 1;
  });
}
