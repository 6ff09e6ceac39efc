#pragma once
// A program's start and end as DOS gives them: the command tail and the
// exit status, with the DOS state (current drive and directories) handed
// back to the shell that started it.
#include <functional>
#include <string>

namespace platform {

// Every program's main is this frame: the program's start (start_program),
// its body, and its end (the console finished, the DOS state written for
// the parent shell), returning the exit status for main to return. A body
// ends early through exit_program, which unwinds to this frame so that
// every destructor on the way runs (open files are flushed and closed by
// their owners, not by a list of them).
int run_program(int argc, char** argv, const std::function<int()>& body);

// Called first by run_program; a test's main may call it alone.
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

// How a program ends from inside a step: thrown by exit_program, caught
// only by run_program. Not a std::exception, so that no handler for errors
// takes it for one.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Ends the program with `status`: unwinds to run_program, which finishes
// the console if one was used and writes the DOS state for the parent shell
// (KARVO_STATE_OUT).
[[noreturn]] void exit_program(int status);

}  // namespace platform
