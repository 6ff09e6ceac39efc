#pragma once
// The screen handed from program to program in headless mode.
//
// On DOS the screen is one piece of hardware: what a program leaves on it is
// still there when the next program or the command shell writes. The
// terminal backend gets that for free; the headless backend starts every
// screen program with a blank model and text programs write to standard
// output only. With KARVO_SCREEN_STATE=FILE (headless only, opt-in for tests
// and scripts) the programs keep the screen in FILE instead:
//   - a screen program loads it when its console is made and saves it when
//     the console finishes (see Console::instance and Console::finish); it
//     takes the variable out of its own environment, because the shell
//     commands it runs write into its model already;
//   - a text program applies what it writes to its standard output or error
//     to FILE as well, as long as that stream is the one the outermost
//     program's screen is (output redirected into a file is not on the
//     screen);
//   - the outermost program (the one that found KARVO_SCREEN_STATE without
//     KARVO_SCREEN_STATE_STREAMS) sets KARVO_SCREEN_STATE_STREAMS to its own
//     standard output and error for the programs it starts, and, when it is
//     a text program and KARVO_SCREEN_LOG is set, appends one snapshot of the
//     state to the log as it ends. Programs started below it only apply.
// Nothing of this happens while KARVO_SCREEN_STATE is unset.
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform::screen_state {

// The screen saved in `file`; nothing when the file is missing, and nothing
// with a message on standard error when it cannot be read or holds no
// screen (the program then starts from a blank screen, as without it).
std::optional<Screen> load(const std::string& file);

// Writes `screen` to `file` through a temporary file beside it and a
// rename, so a reader never sees half a screen. False, with a message on
// standard error, when it cannot be written.
bool save(const std::string& file, const Screen& screen);

// Called by start_program: the outermost program takes the log over.
void program_started();

// Called as a screen program's console is made: takes the variables out of
// this program's environment and, when `headless`, loads the saved screen
// into `screen` and remembers the file for console_finished.
void take_over(Screen& screen, bool headless);

// Called by Console::finish: saves the screen as the program leaves it for
// whatever writes next.
void console_finished(const Screen& screen);

// Called by the text console for each piece written to `fd` (1 or 2).
void text_written(int fd, std::string_view cp437);

// Called by exit_program of a program without a console.
void text_program_ending();

}  // namespace platform::screen_state
