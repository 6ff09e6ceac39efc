// One splitter, three rules of where a word ends: the same line cut by each
// shows where they differ. And DOS text cut into lines.
#include "platform/words.h"

#include <gtest/gtest.h>

namespace {

using platform::split_words;
using platform::WordBreaks;
using Words = std::vector<std::string>;

TEST(Words, EachRuleCutsTheSameLineItsOwnWay) {
  const std::string line = "  a,b\tc;;d=e  ";
  EXPECT_EQ(split_words(line, WordBreaks::blanks), (Words{"a,b", "c;;d=e"}));
  EXPECT_EQ(split_words(line, WordBreaks::dos_arguments), (Words{"a", "b", "c", "d", "e"}));
  // A tab is no break here, and each extra space gives an empty word.
  EXPECT_EQ(split_words(line, WordBreaks::each_space), (Words{"", "", "a,b\tc;;d=e", "", ""}));
  EXPECT_EQ(split_words("", WordBreaks::each_space), (Words{""}));

  EXPECT_EQ(split_words(" \t ", WordBreaks::blanks), Words{});
  // Bytes of the code page are word characters.
  EXPECT_EQ(split_words(" \xFF" "d /y", WordBreaks::blanks), (Words{"\xFF" "d", "/y"}));
}

// SORT and PKUNZIP's list files read text this way: DOS and host line ends
// alike, nothing from the first Ctrl-Z on.
TEST(Words, DosTextLinesEndAtLineEndsAndCtrlZ) {
  auto dos_text_lines = [](std::string_view text) {
    Words lines;
    for (std::string_view line : platform::dos_text_lines(text)) lines.emplace_back(line);
    return lines;
  };
  EXPECT_EQ(dos_text_lines("one\r\n\r\ntwo\nthree"), (Words{"one", "", "two", "three"}));
  EXPECT_EQ(dos_text_lines("last\r\n"), Words{"last"});
  EXPECT_EQ(dos_text_lines("kept\x1a" "gone\r\n"), Words{"kept"});
  EXPECT_EQ(dos_text_lines("\x1a"), Words{});
  // A lone CR is no line end.
  EXPECT_EQ(dos_text_lines("a\rb\r\n"), Words{"a\rb"});
}

}  // namespace
