#pragma once
// The screen and keyboard of a screen program: the Screen model, shown by
// the terminal or the headless backend, and keys read without echo or as a
// line with echo. Text programs (shell, archiver, sort) do not use this:
// they write plain text to standard output.
#include <memory>
#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/screen.h"
#include "platform/screen_log.h"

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
  // The same, with the extended code of a key without a character.
  Key read_pc_key();

  // One line typed at the cursor with echo and backspace, ended by ENTER
  // (not part of the result); CP437. The line end is echoed as new_line().
  std::string read_line();
  // The same, or nothing when Escape is pressed: a dialog left unanswered.
  // The line end is echoed either way.
  std::optional<std::string> read_line_or_escape();

  // Discards keys already typed (the fatal error report's pause).
  void discard_typed_keys();

  // A child program's output arrives here as it is written.
  void program_output(std::string_view cp437);

  // At the program's end: final refresh (headless: a last snapshot), the
  // terminal left with the cursor where the model has it, colours reset.
  void finish();

  ConsoleBackend& backend() { return *backend_; }

 private:
  Key next_key();
  std::optional<std::string> read_typed_line(bool escape_leaves);

  Screen screen_;
  std::unique_ptr<ConsoleBackend> backend_;
  KeyDecoder decoder_;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  bool cursor_hidden_ = false;
  bool shown_cursor_hidden_ = false;
  bool finished_ = false;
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
  // The decoder of the bytes read_byte gives: a terminal's follows its
  // locale's charset; otherwise the bytes are UTF-8.
  virtual KeyDecoder key_decoder() const { return KeyDecoder{}; }
  // Whether the cursor is to be seen from the next refresh on: hidden while
  // a program waits for a single key, shown while a line is typed.
  virtual void set_cursor_visible(bool visible) { (void)visible; }

  // Returned by read_byte_within when no byte came in time.
  static constexpr int no_byte_yet = -2;
  // The next byte if one arrives within `milliseconds`: how a lone ESC is
  // told from the start of a key's escape sequence. By default it simply
  // waits (bytes from a file or pipe come whole).
  virtual int read_byte_within(int milliseconds) {
    (void)milliseconds;
    return read_byte();
  }
  // Called once when the console takes the backend, before anything is
  // shown: the terminal sets the model's cursor to where its own cursor is.
  virtual void attach(Screen& screen) { (void)screen; }
};

// Headless: keys from standard input, KARVO_SCREEN_LOG=FILE for snapshots.
// KARVO_SCREEN_STATE=FILE (headless only, opt-in) hands the screen from
// program to program as DOS does: a screen program starts with the screen
// saved in FILE and saves its own there at the end (also after a fatal error
// report), text programs apply what they write to it, and the outermost
// text program appends the final screen to KARVO_SCREEN_LOG as it ends, so
// the log shows, say, cont.bat's lines under what the menu program left.
// See screen_state.h.
std::unique_ptr<ConsoleBackend> make_terminal_backend();
std::unique_ptr<ConsoleBackend> make_headless_backend();

}  // namespace platform
