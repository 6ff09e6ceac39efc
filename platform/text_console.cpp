// Standard input and output of the text programs. Output is unbuffered so a
// question is on the screen before the answer is read; input is read one
// byte per read(2), so whatever follows a line is left to the next program.
#include "platform/text_console.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "platform/cp437.h"
#include "platform/fd_io.h"
#include "platform/host_changes.h"
#include "platform/key_decoder.h"
#include "platform/screen_state.h"
#include "platform/terminal_charset.h"
#include "platform/terminal_mode.h"

namespace platform {
namespace {

// After a line ended with CR, a LF that starts the next read belongs to that
// line end. It is not looked for at once, which would mean reading ahead.
bool g_skip_line_feed = false;

constexpr int escape_timeout_ms = 100;

// A closed output loses the text, as DOS would.
void write_all(int fd, std::string_view bytes) { (void)fd_io::write_all(fd, bytes); }

// For a terminal, CP437 characters become UTF-8; the control bytes keep
// their meaning (line ends, tabs, the shell's clear-screen sequence).
void write_text_to(int fd, std::string_view cp437) {
  if (!isatty(fd)) {
    write_all(fd, cp437);
    return;
  }
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += cp437_to_utf8(std::string_view(&c, 1));
    }
  }
  write_all(fd, out);
}

int read_one_byte() { return fd_io::read_one_byte(0); }

bool byte_within(int milliseconds) {
  struct pollfd p {0, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A key from a terminal: UTF-8 and escape sequences decoded; nothing at the
// end of input.
std::optional<std::uint8_t> read_terminal_key(KeyDecoder& decoder) {
  for (;;) {
    if (auto key = decoder.take_ready()) return key->character;
    if (decoder.pending() && !byte_within(escape_timeout_ms)) {
      if (auto key = decoder.flush()) return key->character;
      continue;
    }
    const int byte = read_one_byte();
    if (byte < 0) {
      if (auto key = decoder.flush()) return key->character;
      return std::nullopt;
    }
    if (auto key = decoder.feed(static_cast<std::uint8_t>(byte))) return key->character;
  }
}

// Keeps the terminal in single-key mode for one read and gives it back.
class KeyMode {
 public:
  KeyMode() : entered_(!terminal_mode::active() && terminal_mode::enter(0)) {}
  ~KeyMode() {
    if (entered_) terminal_mode::restore();
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  bool entered_;
};

std::optional<std::string> read_terminal_line() {
  KeyMode mode;
  KeyDecoder decoder = terminal_key_decoder();
  std::string line;
  for (;;) {
    const auto key = read_terminal_key(decoder);
    if (!key) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (*key == 13) {
      write_text("\r\n");
      return line;
    }
    if (*key == 8) {
      if (!line.empty()) {
        line.pop_back();
        write_text("\b \b");
      }
    } else if (*key >= 32) {
      line += static_cast<char>(*key);
      write_text(std::string_view(&line.back(), 1));
    }
  }
}

}  // namespace

void write_text(std::string_view cp437) {
  write_text_to(1, cp437);
  screen_state::text_written(1, cp437);
}

void write_error_text(std::string_view cp437) {
  write_text_to(2, cp437);
  screen_state::text_written(2, cp437);
}

bool standard_output_is_terminal() { return isatty(1) == 1; }

std::optional<std::string> read_text_line() {
  note_host_change();  // while the program waits, anything may change the folders
  const bool skip = g_skip_line_feed;
  g_skip_line_feed = false;
  if (isatty(0)) return read_terminal_line();
  std::string line;
  bool any = false;  // a byte of this line has been read
  bool first = true;
  for (;;) {
    const int byte = read_one_byte();
    if (byte < 0) {
      if (!any) return std::nullopt;
      return line;  // a last line without a line end
    }
    if (first) {
      first = false;
      if (byte == '\n' && skip) continue;  // the rest of the previous line's CR LF
    }
    any = true;
    if (byte == '\r') {
      g_skip_line_feed = true;
      return line;
    }
    if (byte == '\n') return line;
    line += static_cast<char>(byte);
  }
}

bool standard_input_is_terminal() { return isatty(0) == 1; }

std::optional<std::uint8_t> read_text_key() {
  note_host_change();  // while the program waits, anything may change the folders
  const bool skip = g_skip_line_feed;
  g_skip_line_feed = false;
  if (isatty(0)) {
    KeyMode mode;
    KeyDecoder decoder = terminal_key_decoder();
    return read_terminal_key(decoder);
  }
  int byte = read_one_byte();
  if (byte == '\n' && skip) byte = read_one_byte();
  if (byte < 0) return std::nullopt;
  return static_cast<std::uint8_t>(byte);
}

}  // namespace platform
