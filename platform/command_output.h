#pragma once
// A command line run for a screen program, its output caught onto the
// console's screen as it comes.
#include <string_view>

namespace platform {

class Console;
class FileSystem;

// Runs one command line through the command shell (COMSPEC, else
// \COMMAND.COM of the current drive) with "/C", its output written into
// the console's screen as it arrives. A command line over 124 characters is
// run-time error 5; a shell that cannot be started is 53. Returns the
// shell's exit status (results are never examined by callers).
int run_shell_command(Console& console, FileSystem& fs, std::string_view command_line);

}  // namespace platform
