/*
 * Asks for one text at the console until the typed line parses as a single item. parse_answer only
 * judges the line and signals refusal with nullopt; ask_question does the prompting and repeating.
 * An empty line is accepted as an empty text.
 */
#include "common/question.h"

namespace common {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::optional<std::string> parse_answer(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  std::string item;
  if (pos < line.size() && line[pos] == '"') {
    auto close = line.find('"', pos + 1);
    // Without a closing quote the rest of the line is the item, trailing blanks included.
    if (close == std::string_view::npos) return std::string(line.substr(pos + 1));
    item = line.substr(pos + 1, close - pos - 1);
    pos = close + 1;
  } else {
    auto comma = line.find(',', pos);
    auto end = comma == std::string_view::npos ? line.size() : comma;
    auto last = end;
    while (last > pos && is_blank(line[last - 1])) --last;
    item = line.substr(pos, last - pos);
    pos = end;
  }
  // Only blanks may follow the item: a comma means a second item, which a
  // question for one text refuses.
  for (; pos < line.size(); ++pos) {
    // The line a,b stops here at the comma; "a,b" in quotes passes.
    if (!is_blank(line[pos])) return std::nullopt;
  }
  return item;
}

std::string ask_question(platform::Console& console) {
  auto& screen = console.screen();
  for (;;) {
    screen.write("? ");
    if (auto answer = parse_answer(console.read_line())) return *answer;
    if (screen.cursor_column() != 1) screen.new_line();
    screen.write("Redo from start");
    screen.new_line();
  }
}

}  // namespace common
