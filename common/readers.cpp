#include "common/readers.h"

#include <cstring>

#include "common/number_forms.h"
#include "platform/run_time_error.h"

namespace common {

// The readers take one byte at a time with get() and look ahead with peek()
// only where a byte may have to stay unread (the LF after a CR, what follows
// a quoted item or a number): the lists are read whole at every start, so
// the calls per byte count. A whole line is taken in runs out of what the
// input already holds.

namespace {

constexpr int nul = 0;
constexpr int lf = 10;
constexpr int cr = 13;

[[noreturn]] void past_end() {
  throw platform::RunTimeError(platform::error_code::input_past_end_of_file);
}

// A line end is CR LF, and also a lone CR or a lone LF, so that files
// written by other tools never run two lines into one item. Called with the
// CR or LF already taken.
void finish_line_end(platform::TextInput& in, int taken) {
  if (taken == cr && in.peek() == lf) in.get();
}

// The next byte that is no NUL and no blank, left unread.
int peek_past_blanks(platform::TextInput& in) {
  int c = in.peek();
  while (c == ' ' || c == nul) {
    in.get();
    c = in.peek();
  }
  return c;
}

// After a quoted item or a number: blanks, then the comma or the line end
// behind them, are consumed; anything else starts the next item.
void consume_separator(platform::TextInput& in) {
  int c = peek_past_blanks(in);
  if (c == ',' || c == lf || c == cr) finish_line_end(in, in.get());
}

// Takes the blanks (and NULs) before an item and returns its first byte,
// already taken. Nothing left to read at all is "Input past end of file";
// blanks at the very end give an empty item (-1).
int first_byte(platform::TextInput& in) {
  int c = in.get();
  if (c < 0) past_end();
  while (c == ' ' || c == nul) c = in.get();
  return c;
}

// Whether `c` ends or is dropped from an unquoted item: a comma, a line
// end, a NUL, and a blank where one ends it.
bool stops_plain(unsigned char c, bool blank_ends) {
  return c == ',' || c == lf || c == cr || c == nul || (blank_ends && c == ' ');
}

// An unquoted item from its first byte `c` up to a comma or a line end (and,
// for a number, a blank), the terminator consumed. The bytes between the
// ones that matter are taken a run at a time out of what the input holds.
std::string read_plain(platform::TextInput& in, int c, bool blank_ends) {
  std::string item;
  for (;; c = in.get()) {
    if (c < 0 || c == ',') break;
    if (c == lf || c == cr) {
      finish_line_end(in, c);
      break;
    }
    if (blank_ends && c == ' ') {
      consume_separator(in);  // the blanks behind a number (" 13 ") belong to it
      break;
    }
    if (c != nul) item += static_cast<char>(c);
    const std::string_view held = in.held();
    std::size_t run = 0;
    while (run < held.size() && !stops_plain(static_cast<unsigned char>(held[run]), blank_ends)) ++run;
    item.append(held.data(), run);
    in.skip(run);
  }
  return item;
}

}  // namespace

std::string read_item(platform::TextInput& in) {
  int c = first_byte(in);
  if (c != '"') return read_plain(in, c, false);
  std::string item;
  for (c = in.get(); c >= 0 && c != '"'; c = in.get()) {
    if (c != nul) item += static_cast<char>(c);
  }
  consume_separator(in);
  return item;
}

double read_number_item(platform::TextInput& in) {
  return numeric_value(read_plain(in, first_byte(in), true));
}

namespace {

// Takes the characters up to the line end, whole runs of them at a time out
// of what the input holds, and hands each run to `keep`; the line end is
// consumed.
template <typename Keep>
void take_line(platform::TextInput& in, Keep keep) {
  if (in.peek() < 0) past_end();
  for (;;) {
    const std::string_view held = in.held();
    if (held.empty()) {
      const int c = in.get();  // reads on, or ends the input
      if (c < 0) return;
      if (c == lf || c == cr) return finish_line_end(in, c);
      const char taken = static_cast<char>(c);
      keep(std::string_view(&taken, 1));
      continue;
    }
    const void* at_lf = std::memchr(held.data(), lf, held.size());
    const std::size_t run =
        at_lf ? static_cast<std::size_t>(static_cast<const char*>(at_lf) - held.data())
              : held.size();
    const void* at_cr = std::memchr(held.data(), cr, run);
    const std::size_t length =
        at_cr ? static_cast<std::size_t>(static_cast<const char*>(at_cr) - held.data()) : run;
    keep(held.substr(0, length));
    in.skip(length);
    if (length < held.size()) return finish_line_end(in, in.get());
  }
}

}  // namespace

std::string read_line(platform::TextInput& in) {
  std::string line;
  take_line(in, [&](std::string_view run) { line.append(run); });
  return line;
}

void skip_line(platform::TextInput& in) {
  take_line(in, [](std::string_view) {});
}

bool reads_back_as_one_item(std::string_view text) {
  if (!text.empty() && text.front() == ' ') return false;
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\0' || c == '\x1a') return false;
  }
  return true;
}

std::optional<std::string> item_line(std::string_view text) {
  if (reads_back_as_one_item(text)) return std::string(text);
  if (text.find_first_of(std::string_view("\"\r\n\0\x1a", 5)) != std::string_view::npos) return std::nullopt;
  return "\"" + std::string(text) + "\"";
}

}  // namespace common
