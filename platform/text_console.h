#pragma once
// Standard input and output of text programs (the shell, the archiver, the
// sort program), which write plain text rather than a screen. Output is
// CP437; it is turned into UTF-8 only when standard output is a terminal.
// Input is read one byte at a time and never ahead, so the bytes after a
// program's last answer are left for the next program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes to standard output at once (no buffering), so that a question is
// on the screen before the program waits for its answer.
void write_text(std::string_view cp437);
void write_error_text(std::string_view cp437);  // standard error

// Whether standard output is a terminal, for a program that writes colours
// only there.
bool standard_output_is_terminal();

// Reads one line from standard input (ENDED by CR or LF, a CR LF pair taken
// as one line end) with echo and backspace when standard input is a
// terminal; nothing at the end of input. CP437.
std::optional<std::string> read_text_line();

// Whether standard input is a terminal, which shows what is typed: a
// program that reads its lines from a pipe or a file shows them itself
// where a transcript needs them (a prompt's commands).
bool standard_input_is_terminal();

// Reads one key (a single byte) without echo; nothing at the end of input.
std::optional<std::uint8_t> read_text_key();

}  // namespace platform
