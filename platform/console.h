#pragma once
// The screen and keyboard of a screen program: the Screen model, shown by
// the terminal or the headless backend, and keys read without echo or as a
// line with echo. Text programs (shell, archiver, sort) do not use this:
// they write plain text to standard output.
#include <memory>
#include <string>

#include "platform/screen.h"

namespace platform {

// Thrown when the keyboard has nothing more to give (headless: end of
// standard input). Programs end with a message and a non-zero status.
struct EndOfInput {};

class ConsoleBackend;

class Console {
 public:
  // The backend is chosen once: headless when KARVO_CONSOLE=headless or
  // standard input is not a terminal, the terminal otherwise.
  static Console& instance();
  // The instance if a program has used the console, else null (so that the
  // program's end finishes only a console that exists).
  static Console* existing();

  explicit Console(std::unique_ptr<ConsoleBackend> backend);
  ~Console();

  Screen& screen() { return screen_; }

  // Shows what changed in the model since the last refresh.
  void refresh();

  // One key without echo (INPUT$(1)): the CP437 character, 13 for ENTER, 0
  // for a key without a character of its own. Keys the reader does not know
  // are skipped. Refreshes first; headless logs a snapshot first.
  std::uint8_t read_key();

  // One line typed at the cursor with echo and backspace, ended by ENTER
  // (not part of the result); CP437. The line end is echoed as new_line().
  std::string read_line();

  // Discards keys already typed (the fatal error report's pause).
  void discard_typed_keys();

  // A child program's output arrives here as it is written.
  void program_output(std::string_view cp437);

  // At the program's end: final refresh (headless: a last snapshot), the
  // terminal left with the cursor where the model has it, colours reset.
  void finish();

  ConsoleBackend& backend() { return *backend_; }

 private:
  Screen screen_;
  std::unique_ptr<ConsoleBackend> backend_;
};

// What a backend does; the terminal and headless backends implement it, and
// tests can pass a fake.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual void show(const Screen& screen) = 0;          // refresh
  virtual int read_byte() = 0;                          // -1 at end of input
  virtual void before_key_wait(const Screen& screen) = 0;  // headless: snapshot
  virtual void discard_pending_input() = 0;
  virtual void finish(const Screen& screen) = 0;
};

std::unique_ptr<ConsoleBackend> make_terminal_backend();
std::unique_ptr<ConsoleBackend> make_headless_backend();

}  // namespace platform
