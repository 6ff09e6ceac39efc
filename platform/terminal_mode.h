#pragma once
// The keyboard mode of a terminal on standard input: characters one at a
// time without echo, and the user's mode given back afterwards, also when
// the program is stopped by a signal (Ctrl-C, a hang-up, a crash).
namespace platform::terminal_mode {

// Switches `fd` (a terminal) to single-character input without echo, once;
// later calls while it is active do nothing. Returns false when `fd` is not
// a terminal.
bool enter(int fd);
// Gives the terminal its mode from before enter() back.
void restore();
bool active();

// When set, the signal handler also resets the colours of the terminal on
// standard output, so that a killed screen program leaves no colour behind.
void set_reset_colours_on_signal(bool reset);

}  // namespace platform::terminal_mode
