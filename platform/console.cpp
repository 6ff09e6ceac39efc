// The console of a screen program: the Screen model, a backend that shows it
// and the keyboard read through the key decoder.
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/fd_io.h"
#include "platform/headless_mode.h"
#include "platform/host_changes.h"
#include "platform/screen_state.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// How long the bytes of one escape sequence may stand apart on a terminal;
// an ESC followed by nothing for this long is the ESC key itself.
constexpr int escape_timeout_ms = 100;

std::unique_ptr<Console>& instance_slot() {
  static std::unique_ptr<Console> console;
  return console;
}

}  // namespace

Console& Console::instance() {
  auto& slot = instance_slot();
  if (!slot) {
    const bool headless = headless_console();
    slot = std::make_unique<Console>(headless ? make_headless_backend() : make_terminal_backend());
    screen_state::take_over(slot->screen(), headless);
  }
  return *slot;
}

Console* Console::existing() { return instance_slot().get(); }

Console::Console(std::unique_ptr<ConsoleBackend> backend)
    : backend_(std::move(backend)), decoder_(backend_->key_decoder()) {
  backend_->attach(screen_);
}

Console::~Console() = default;

void Console::refresh() {
  if (screen_.version() == shown_version_ && cursor_hidden_ == shown_cursor_hidden_) return;
  backend_->set_cursor_visible(!cursor_hidden_);
  backend_->show(screen_);
  shown_version_ = screen_.version();
  shown_cursor_hidden_ = cursor_hidden_;
}

Key Console::next_key() {
  // While the program waits for a key, anything may change the folders.
  note_host_change();
  for (;;) {
    if (auto key = decoder_.take_ready()) return *key;
    const int byte = decoder_.pending() ? backend_->read_byte_within(escape_timeout_ms) : backend_->read_byte();
    if (byte == ConsoleBackend::no_byte_yet || byte < 0) {
      if (auto key = decoder_.flush()) return *key;
      if (byte == ConsoleBackend::no_byte_yet) continue;
      throw EndOfInput{};
    }
    if (auto key = decoder_.feed(static_cast<std::uint8_t>(byte))) return *key;
  }
}

std::uint8_t Console::read_key() { return read_pc_key().character; }

Key Console::read_pc_key() {
  cursor_hidden_ = true;  // a DOS program shows no cursor while it waits for a key
  refresh();
  backend_->before_key_wait(screen_);
  const Key key = next_key();
  cursor_hidden_ = false;  // shown again from the next refresh on
  return key;
}

std::string Console::read_line() { return *read_typed_line(false); }

std::optional<std::string> Console::read_line_or_escape() { return read_typed_line(true); }

std::optional<std::string> Console::read_typed_line(bool escape_leaves) {
  constexpr std::uint8_t escape = 27;
  cursor_hidden_ = false;
  refresh();
  backend_->before_key_wait(screen_);
  std::string line;
  for (;;) {
    const std::uint8_t c = next_key().character;
    if (c == 13 || (c == escape && escape_leaves)) {
      screen_.new_line();
      refresh();
      if (c == escape) return std::nullopt;
      return line;
    }
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        screen_.erase_back();
      }
    } else if (c >= 32) {
      // Keys without a character (0), ESC and other control keys do not
      // edit the line.
      line += static_cast<char>(c);
      screen_.write(std::string_view(&line.back(), 1));
    }
    refresh();
  }
}

void Console::discard_typed_keys() {
  backend_->discard_pending_input();
  decoder_.reset();
}

void Console::program_output(std::string_view cp437) {
  screen_.write_program_output(cp437);
  refresh();
}

void Console::finish() {
  if (finished_) return;
  finished_ = true;
  refresh();
  backend_->finish(screen_);
  screen_state::console_finished(screen_);
}

}  // namespace platform
