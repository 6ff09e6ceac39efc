/*
 * Splits command lines into words and DOS text into lines. split_words() returns copies, while
 * dos_text_lines() returns views into its argument, whose characters must outlive them.
 */
#include "platform/words.h"

namespace platform {
namespace {

bool breaks_at(char c, WordBreaks breaks) {
  switch (breaks) {
    case WordBreaks::blanks:
      return c == ' ' || c == '\t';
    case WordBreaks::dos_arguments:
      return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=';
    case WordBreaks::each_space:
      return c == ' ';
  }
  return false;
}

}  // namespace

std::vector<std::string> split_words(std::string_view line, WordBreaks breaks) {
  const bool keep_empty = breaks == WordBreaks::each_space;
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (!breaks_at(c, breaks)) {
      word += c;
      continue;
    }
    // For "a", two spaces and "b", each_space gives "a", "" and "b"; the other modes drop the
    // empty word.
    if (keep_empty || !word.empty()) words.push_back(std::move(word));
    word.clear();
  }
  if (keep_empty || !word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string_view> dos_text_lines(std::string_view text) {
  // Ctrl-Z ends a DOS text; without one, find() gives npos and the whole text stays.
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto newline = text.find('\n', start);
    if (newline == std::string_view::npos) newline = text.size();
    auto line = text.substr(start, newline - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // A final newline puts start at the end, so no empty line is added after it.
    start = newline + 1;
  }
  return lines;
}

}  // namespace platform
