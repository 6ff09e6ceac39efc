#pragma once
// The keyboard mode of a terminal on standard input: characters one at a
// time without echo, and the user's mode given back afterwards, also when
// the program is stopped by a signal (Ctrl-C, a hang-up, a crash).
#include <string_view>

namespace platform::terminal_mode {

// Switches `fd` (a terminal) to single-character input without echo, once;
// later calls while it is active do nothing. Returns false when `fd` is not
// a terminal.
bool enter(int fd);
// Gives the terminal its mode from before enter() back.
void restore();
bool active();

// What the signal handler writes to standard output before the program
// ends on a signal (Ctrl-C, SIGTERM, a hang-up, a crash): a screen program
// keeps here the bytes that reset the colours, show the cursor and put it at
// the start of a fresh line below its screen, so that nothing written next
// lands over it. Empty: nothing is written. At most 255 bytes are kept.
void set_leave_sequence(std::string_view bytes);

}  // namespace platform::terminal_mode
