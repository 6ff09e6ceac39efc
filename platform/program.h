#pragma once
// A program's start and end as DOS gives them: the command tail and the
// exit status, with the DOS state (current drive and directories) handed
// back to the shell that started it.
#include <string>

namespace platform {

// Called first in every program's main.
void start_program(int argc, char** argv);

// The command shell's own start, as on DOS: unless COMSPEC is set already,
// it is set to the shell's own DOS path (found from `argv0`, the path the
// shell was started by), so that every program it starts, and theirs, finds
// the shell again whatever drive they make current. Left unset when the
// shell lies on no drive.
void name_shell_in_environment(const char* argv0);

// The command line after the program name, exactly as DOS hands it over:
// the shell passes it in KARVO_COMMAND_TAIL (which start_program takes out
// of the environment so that it does not reach grandchildren); a program
// started from a host shell gets " " and its arguments joined by blanks.
const std::string& command_tail();

// The exit status of a program broken off: by Ctrl-C (the host gives
// 128 + SIGINT), or by its own refusal to start in a terminal too small for
// it. The command shell ends the batch job that ran such a program, as DOS
// ends it on Ctrl-Break, so a batch chain that starts the program again
// (karvo.bat, cont.bat) never repeats the refusal endlessly.
inline constexpr int broken_off_status = 130;

// Ends the program: finishes the console if one was used, writes the DOS
// state for the parent shell (KARVO_STATE_OUT) and exits with `status`.
[[noreturn]] void exit_program(int status);

}  // namespace platform
