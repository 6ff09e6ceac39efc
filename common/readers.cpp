#include "common/readers.h"

#include "common/number_forms.h"
#include "platform/run_time_error.h"

namespace common {

namespace {

constexpr int nul = 0;
constexpr int cr = 13;
constexpr int lf = 10;

// The next byte with NUL bytes dropped, as the item reader never sees them.
int peek_skipping_nul(platform::TextInput& in) {
  int c = in.peek();
  while (c == nul) {
    in.get();
    c = in.peek();
  }
  return c;
}

// A line end is CR LF, and also a lone CR or a lone LF, so that files
// written by other tools never run two lines into one item.
bool is_line_end(int c) { return c == cr || c == lf; }

void consume_line_end(platform::TextInput& in) {
  if (in.get() == cr && in.peek() == lf) in.get();
}

void throw_if_at_end(platform::TextInput& in) {
  if (peek_skipping_nul(in) < 0) {
    throw platform::RunTimeError(platform::error_code::input_past_end_of_file);
  }
}

void skip_blanks(platform::TextInput& in) {
  while (peek_skipping_nul(in) == ' ') in.get();
}

// After an item: the comma or the line end that ends it is consumed, so the
// next read starts behind it.
void consume_separator(platform::TextInput& in) {
  int c = peek_skipping_nul(in);
  if (c == ',') {
    in.get();
  } else if (is_line_end(c)) {
    consume_line_end(in);
  }
}

// Reads an unquoted item up to a comma or a line end (and, for numbers, a
// blank); the terminator is left unread.
std::string read_plain(platform::TextInput& in, bool blank_ends) {
  std::string item;
  for (int c = peek_skipping_nul(in); c >= 0 && c != ',' && !is_line_end(c) && !(blank_ends && c == ' ');
       c = peek_skipping_nul(in)) {
    item += static_cast<char>(in.get());
  }
  return item;
}

}  // namespace

std::string read_item(platform::TextInput& in) {
  throw_if_at_end(in);
  skip_blanks(in);
  if (peek_skipping_nul(in) == '"') {
    in.get();
    std::string item;
    for (int c = peek_skipping_nul(in); c >= 0 && c != '"'; c = peek_skipping_nul(in)) {
      item += static_cast<char>(in.get());
    }
    if (peek_skipping_nul(in) == '"') in.get();
    skip_blanks(in);
    consume_separator(in);
    return item;
  }
  std::string item = read_plain(in, false);
  consume_separator(in);
  return item;
}

double read_number_item(platform::TextInput& in) {
  throw_if_at_end(in);
  skip_blanks(in);
  std::string item = read_plain(in, true);
  // The blanks behind a number (" 13 ") belong to it: the comma or line end
  // after them ends the item, so the next number starts on the next line.
  skip_blanks(in);
  consume_separator(in);
  return numeric_value(item);
}

std::string read_line(platform::TextInput& in) {
  if (in.at_end()) throw platform::RunTimeError(platform::error_code::input_past_end_of_file);
  std::string line;
  for (int c = in.peek(); c >= 0 && !is_line_end(c); c = in.peek()) {
    line += static_cast<char>(in.get());
  }
  if (in.peek() >= 0) consume_line_end(in);
  return line;
}

}  // namespace common
