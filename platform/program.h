#pragma once
// A program's start and end as DOS gives them: the command tail and the
// exit status, with the DOS state (current drive and directories) handed
// back to the shell that started it.
#include <string>

namespace platform {

// Called first in every program's main.
void start_program(int argc, char** argv);

// The command line after the program name, exactly as DOS hands it over:
// the shell passes it in KARVO_COMMAND_TAIL (which start_program takes out
// of the environment so that it does not reach grandchildren); a program
// started from a host shell gets " " and its arguments joined by blanks.
const std::string& command_tail();

// Ends the program: finishes the console if one was used, writes the DOS
// state for the parent shell (KARVO_STATE_OUT) and exits with `status`.
[[noreturn]] void exit_program(int status);

}  // namespace platform
