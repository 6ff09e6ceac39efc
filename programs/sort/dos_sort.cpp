#include "programs/sort/dos_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

namespace {

// One line to sort: where it lies in the input, where its key lies in the
// folded copy, and the key's first eight bytes as a number (zeros after a
// short key), which orders most pairs of keys without looking further.
struct SortLine {
  std::uint64_t head;
  std::size_t line_start, line_length;
  std::size_t key_start, key_length;
};

std::uint64_t key_head(const unsigned char* key, std::size_t length) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) head = head << 8 | (i < length ? key[i] : 0u);
  return head;
}

}  // namespace

std::string sort_text(std::string_view input, const Options& options) {
  const std::vector<std::string_view> text_lines = platform::dos_text_lines(input);
  // Every line's key, folded through the collating table, in one buffer:
  // comparing two lines is then comparing bytes.
  std::string folded(input.size(), '\0');
  std::vector<SortLine> lines;
  lines.reserve(text_lines.size());
  std::size_t output_size = 0;
  for (const std::string_view text : text_lines) {
    const auto start = static_cast<std::size_t>(text.data() - input.data());
    const std::size_t length = text.size();
    SortLine line{0, start, length, start, 0};
    if (length >= options.column) {  // shorter lines sort as empty
      line.key_start = start + options.column - 1;
      line.key_length = length - (options.column - 1);
      for (std::size_t j = line.key_start; j < line.key_start + line.key_length; ++j)
        folded[j] = static_cast<char>(table[static_cast<unsigned char>(input[j])]);
    }
    line.head = key_head(reinterpret_cast<const unsigned char*>(folded.data()) + line.key_start, line.key_length);
    lines.push_back(line);
    output_size += length + 2;
  }
  // Bytes compare as unsigned, a key that begins another comes first, and
  // equal keys keep their input order (in reverse order too), as DOS SORT's.
  auto key_less = [&](const SortLine& a, const SortLine& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.key_length > 8 && b.key_length > 8) {
      const std::size_t common = std::min(a.key_length, b.key_length) - 8;
      const int c = std::memcmp(folded.data() + a.key_start + 8, folded.data() + b.key_start + 8, common);
      if (c != 0) return c < 0;
    }
    return a.key_length < b.key_length;
  };
  if (options.reverse) {
    std::sort(lines.begin(), lines.end(), [&](const SortLine& a, const SortLine& b) {
      return key_less(b, a) || (!key_less(a, b) && a.line_start < b.line_start);
    });
  } else {
    std::sort(lines.begin(), lines.end(), [&](const SortLine& a, const SortLine& b) {
      return key_less(a, b) || (!key_less(b, a) && a.line_start < b.line_start);
    });
  }
  std::string out;
  out.reserve(output_size);
  for (const SortLine& line : lines) {
    out.append(input.data() + line.line_start, line.line_length);
    out += "\r\n";
  }
  return out;
}

}  // namespace dos_sort
