#include "programs/sort/dos_sort.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "platform/words.h"

namespace dos_sort {
namespace {

// The collating table of code page 437: lower-case letters sort as capitals,
// accented letters as their base letter, currency signs as "$", the Spanish
// marks as their plain forms; everything else as itself.
constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
  constexpr unsigned char high[48] = {
      // 80-8F: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
      'C', 'U', 'E', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'I', 'I', 'I', 'A', 'A',
      // 90-9F: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
      'E', 'A', 'A', 'O', 'O', 'O', 'U', 'U', 'Y', 'O', 'U', '$', '$', '$', '$', '$',
      // A0-AF: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
      'A', 'I', 'O', 'U', 'N', 'N', 0xA6, 0xA7, '?', 0xA9, 0xAA, 0xAB, 0xAC, '!', '"', '"'};
  for (int i = 0; i < 48; ++i) t[0x80 + i] = high[i];
  t[0xE1] = 'S';  // ß
  return t;
}

constexpr auto table = make_table();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

unsigned char collation_key(unsigned char byte) { return table[byte]; }

Options parse_options(std::string_view tail) {
  Options options;
  for (const std::string& word : platform::split_words(tail, platform::WordBreaks::blanks)) {
    if (word == "/R" || word == "/r") {
      options.reverse = true;
    } else if (word.size() > 2 && word.substr(0, 2) == "/+" &&
               std::all_of(word.begin() + 2, word.end(), is_digit) && word.size() <= 7) {
      std::size_t column = 0;
      for (char c : word.substr(2)) column = column * 10 + static_cast<std::size_t>(c - '0');
      options.column = std::max<std::size_t>(column, 1);
    } else {
      throw platform::UsageError("Invalid parameter - " + word);
    }
  }
  return options;
}

std::string sort_text(std::string_view input, const Options& options) {
  std::vector<std::string> lines = platform::dos_text_lines(input);
  std::vector<std::string> keys(lines.size());
  std::size_t output_size = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    output_size += line.size() + 2;
    if (line.size() < options.column) continue;  // nothing from that column on: sorts as empty
    auto& key = keys[i];
    key.resize(line.size() - (options.column - 1));
    for (std::size_t j = 0; j < key.size(); ++j)
      key[j] = static_cast<char>(table[static_cast<unsigned char>(line[options.column - 1 + j])]);
  }
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // std::string compares bytes as unsigned and puts a prefix first.
  if (options.reverse) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[b] < keys[a]; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  }
  std::string out;
  out.reserve(output_size);
  for (auto i : order) {
    out += lines[i];
    out += "\r\n";
  }
  return out;
}

}  // namespace dos_sort
